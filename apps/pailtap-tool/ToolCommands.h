// The developer command line's command groups; each group lives in its own file.
#pragma once
#include <CLI/CLI.hpp>
#include <string>

/// Options every command group may read once parsing is done.
struct ToolContext {
  std::string dataDir;  ///< --data-dir, else PAILTAP_DATA_DIR, else the user's data folder
  int exitCode = 0;     ///< set by the command that ran
};

/// `prefs …`: the enciphered preference store.
void RegisterPrefsCommands(CLI::App& app, ToolContext& ctx);
/// `config …`: the packaged application configuration.
void RegisterConfigCommands(CLI::App& app, ToolContext& ctx);
/// `service …`: calls into the score and client services.
void RegisterServiceCommands(CLI::App& app, ToolContext& ctx);
