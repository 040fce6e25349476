// Placeholder until the service commands land; registers nothing.
#include "apps/pailtap-tool/ToolCommands.h"

void RegisterServiceCommands(CLI::App&, ToolContext&) {}
