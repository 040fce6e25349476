// Whole-file reads for the library and the developer tool.
#pragma once
#include <optional>
#include <string>

namespace BaseService::Utils {

/// The bytes of the file at `path`, or none when it cannot be opened or read.
std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace BaseService::Utils
