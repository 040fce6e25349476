// Text resources are looked up by name only, never by a caller-built path, so a name cannot leave
// the assets folder.
#include "engine/Resources.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "BuildSettings.h"

namespace engine {
namespace {
// Reads text resources from an assets folder that is worked out anew on each call. A non-empty
// override, guarded by one mutex, wins over the settings lookup.
std::mutex& DirMutex() {
  static std::mutex m;
  return m;
}
std::string& DirOverride() {
  static std::string d;
  return d;
}
// An empty file yields an empty string; only a failed open yields nullopt.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
      return false;
  // Single dots pass the loop, so "a.b" is accepted but "a..b" is refused here.
  return name.find("..") == std::string::npos;
}
}  // namespace

std::string Resources::AssetsDir() {
  {
    std::lock_guard lock(DirMutex());
    // The return value is copied before the lock is released, so a concurrent SetAssetsDir cannot
    // change it midway.
    if (!DirOverride().empty()) return DirOverride();
  }
  return pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir);
}

void Resources::SetAssetsDir(std::string dir) {
  std::lock_guard lock(DirMutex());
  DirOverride() = std::move(dir);
}

std::string Resources::Path(const std::string& relative) { return AssetsDir() + "/" + relative; }

std::optional<std::string> Resources::LoadText(const std::string& name) {
  if (!SafeName(name)) return std::nullopt;
  // Tests presence, not content: an empty .xml still wins over a .txt.
  if (auto t = ReadFile(Path("text/" + name + ".xml"))) return t;
  return ReadFile(Path("text/" + name + ".txt"));
}

}  // namespace engine
