// The override is process-wide and read rarely; a mutex keeps a late reader from seeing half a
// replacement.
#include "game/ConfigurationText.h"

#include <mutex>

#include "engine/Resources.h"

namespace game {

namespace {
std::mutex& OverrideMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& Override() {
  static std::optional<std::string> text;
  return text;
}
}  // namespace

void SetConfigurationOverride(std::optional<std::string> xmlText) {
  std::lock_guard lock(OverrideMutex());
  Override() = std::move(xmlText);
}

std::optional<std::string> ConfigurationText(const std::string& resourceName) {
  {
    std::lock_guard lock(OverrideMutex());
    if (Override()) return Override();
  }
  return engine::Resources::LoadText(resourceName);
}

}  // namespace game
