// Writing a whole file so that it is either all there or not changed at all.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// Writes files through a temporary file beside the target that is renamed into place only when
/// every write, the flush to disk and the close succeeded.
class AtomicFile {
 public:
  /// Replaces `file` with `bytes`. False with `error` set (and nothing at `file` changed, no
  /// temporary file left) when any step fails, e.g. on a full disk.
  static bool Write(const std::filesystem::path& file, std::string_view bytes, std::string& error);
};

}  // namespace engine
