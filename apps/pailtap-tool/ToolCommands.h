// The developer command line's command groups; each group lives in its own file.
#pragma once
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

/// Options every command group may read once parsing is done.
struct ToolContext {
  std::string dataDir;     ///< --data-dir, else PAILTAP_DATA_DIR, else the user's data folder
  std::string configFile;  ///< --config: a configuration document in place of the packaged one
  int exitCode = 0;        ///< set by the command that ran
};

/// `prefs …`: the enciphered preference store.
void RegisterPrefsCommands(CLI::App& app, ToolContext& ctx);
/// `config …`: the packaged application configuration.
void RegisterConfigCommands(CLI::App& app, ToolContext& ctx);
/// `service …`: calls into the score and client services.
void RegisterServiceCommands(CLI::App& app, ToolContext& ctx);

/// The configuration document at `path`, read up to PAILTAP_CONFIG_MAX_BYTES; none with `error`
/// set when it cannot be read or is larger (a device or a huge file must not eat the memory).
std::optional<std::string> ReadConfigurationFile(const std::string& path, std::string& error);
