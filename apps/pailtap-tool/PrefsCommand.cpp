// Placeholder until the prefs commands land; registers nothing.
#include "apps/pailtap-tool/ToolCommands.h"

void RegisterPrefsCommands(CLI::App&, ToolContext&) {}
