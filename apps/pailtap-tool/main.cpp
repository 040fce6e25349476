// pailtap-tool: developer command line for the preference store, the configuration and the
// services.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "apps/pailtap-tool/ToolCommands.h"

// A command that throws ends the run with a message rather than an abort.
int main(int argc, char** argv) try {
  CLI::App app{"Pailtap developer tool"};
  app.require_subcommand(1);
  ToolContext ctx;
  if (const char* env = std::getenv("PAILTAP_DATA_DIR")) ctx.dataDir = env;
  app.add_option(
      "--data-dir", ctx.dataDir,
      "folder of the preference store (default: PAILTAP_DATA_DIR or the user's data folder)");
  app.add_option("--config", ctx.configFile,
                 "configuration document with the service endpoints, read by config show and "
                 "service (default: the packaged AppConfig)");
  // Options go where people put them: before the command or after it.
  app.fallthrough();
  RegisterPrefsCommands(app, ctx);
  RegisterConfigCommands(app, ctx);
  RegisterServiceCommands(app, ctx);
  // Whatever a command reads is bounded, but a clear word still beats an abort.
  try {
    CLI11_PARSE(app, argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "pailtap-tool: out of memory\n";
    return 1;
  }
  return ctx.exitCode;
} catch (const std::exception& e) {
  std::fprintf(stderr, "error: %s\n", e.what());
  return 1;
} catch (...) {
  std::fprintf(stderr, "error: unknown failure\n");
  return 1;
}
