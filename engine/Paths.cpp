// The data folder: an explicit choice, then the environment, then the XDG convention.
#include "engine/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Works out the folder afresh on each request, a non-empty chosen path winning over the
// environment and the home folder; that path is the only state kept between calls, and this mutex
// guards both its reading and its replacement.
std::mutex& PathsMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& ChosenDir() {
  static std::filesystem::path dir;
  return dir;
}

std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so both are tested. `pw_dir` points into
  // `buf`, so the text is copied into the returned path before `buf` goes.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path Paths::DefaultDataDir() {
  if (const char* dir = std::getenv("PAILTAP_DATA_DIR"); dir && *dir) return dir;
  // XDG asks us to ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / "pailtap";
  std::filesystem::path home = HomeDir();
  if (!home.empty()) return home / ".local" / "share" / "pailtap";
  // With an error code, a current folder that cannot be read ends in "." rather than an exception.
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return (ec ? std::filesystem::path(".") : cwd) / "pailtap-data";
}

std::filesystem::path Paths::DataDir() {
  {
    std::lock_guard lock(PathsMutex());
    if (!ChosenDir().empty()) return ChosenDir();
  }
  return DefaultDataDir();
}

void Paths::SetDataDir(const std::filesystem::path& dir) {
  std::lock_guard lock(PathsMutex());
  ChosenDir() = dir;
}

}  // namespace engine
