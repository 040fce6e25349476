// The configuration document of each edition, read from the packaged text resources.
#include "game/ConfigurationSource.h"

#include "engine/Resources.h"

namespace game {

std::optional<std::string> ConfigurationText(bool isMaster) {
  return engine::Resources::LoadText(isMaster ? "AppConfigMaster" : "AppConfig");
}

}  // namespace game
