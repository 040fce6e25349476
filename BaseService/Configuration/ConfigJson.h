// The configuration model as JSON, for the developer tool: what the game would see, passwords
// masked.
#pragma once
#include <string>

#include "BaseService/Configuration/Config.h"

namespace BaseService::Configuration {

/// The text every non-empty password is shown as.
inline constexpr const char* kMaskedPassword = "********";

/// `config` as one JSON object with the sections and members under their model names: unset
/// strings as null, enumerations by name (a number when the value names none), every non-empty
/// `Password` masked, and so is the user-info (user:password@) of every service URL. `indent` < 0
/// gives one line.
std::string ConfigJson(const Config& config, int indent = 2);

}  // namespace BaseService::Configuration
