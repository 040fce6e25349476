// Where the game's configuration document comes from. Today that is always the packaged text
// resource of the edition; a developer override (a document given on the command line) can plug
// in here without the controller knowing.
#pragma once
#include <optional>
#include <string>

namespace game {

/// The configuration document to start the game with: the packaged resource "AppConfigMaster"
/// when `isMaster` is set, else "AppConfig". None when that resource is missing or unreadable.
std::optional<std::string> ConfigurationText(bool isMaster);

}  // namespace game
