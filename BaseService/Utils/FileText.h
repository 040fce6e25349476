// Whole-file reads for the library and the developer tool.
#pragma once
#include <optional>
#include <string>

namespace BaseService::Utils {

/// The bytes of the file at `path`, or none when it cannot be opened or read.
std::optional<std::string> ReadFileText(const std::string& path);

/// The bytes of the file at `path` when there are at most `maxBytes` of them; otherwise none,
/// with `error` saying why (the system's reason, or "larger than N bytes"). Reads no more than
/// `maxBytes` plus one block, so a device file or an endless pipe ends in an error too.
std::optional<std::string> ReadFileText(const std::string& path, long long maxBytes,
                                        std::string& error);

}  // namespace BaseService::Utils
