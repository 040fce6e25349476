// Placeholder until the config commands land; registers nothing.
#include "apps/pailtap-tool/ToolCommands.h"

void RegisterConfigCommands(CLI::App&, ToolContext&) {}
