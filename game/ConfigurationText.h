// Which configuration text the game starts with: a file given on the command line, else the
// packaged resource.
#pragma once
#include <optional>
#include <string>

namespace game {

/// Makes `xmlText` the configuration used in place of the packaged resource (pailtap --config
/// FILE); none goes back to the packaged one. Set once at start-up, before the first scene.
void SetConfigurationOverride(std::optional<std::string> xmlText);

/// The text to hand to AppConfig.Initialize: the override when one was set, else the packaged
/// text resource `resourceName` ("AppConfig" or "AppConfigMaster"); none when neither exists.
std::optional<std::string> ConfigurationText(const std::string& resourceName);

}  // namespace game
