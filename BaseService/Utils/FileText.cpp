// Reads in blocks so a large or growing file never needs its size up front.
#include "BaseService/Utils/FileText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace BaseService::Utils {

// Both readers append 64 KiB blocks to a string until fread returns nothing, then ask ferror
// whether that was the end of the file or a failure. A failed read discards what was gathered, so
// callers never get partial content, and the smart pointer closes the file on each return path. An
// empty file gives an empty string, not none.
std::optional<std::string> ReadFileText(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, got);
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

std::optional<std::string> ReadFileText(const std::string& path, long long maxBytes,
                                        std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    // Tested before appending, so the content never grows past maxBytes; a file of exactly
    // maxBytes still passes.
    if (static_cast<long long>(content.size()) + static_cast<long long>(got) > maxBytes) {
      error = "larger than " + std::to_string(maxBytes) + " bytes";
      return std::nullopt;
    }
    content.append(buffer, got);
  }
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return content;
}

}  // namespace BaseService::Utils
