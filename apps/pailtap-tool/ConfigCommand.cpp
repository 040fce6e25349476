// `config show [FILE]`: the configuration model the game would build from a document, as JSON.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "BaseService/Configuration/Config.h"
#include "BaseService/Configuration/ConfigJson.h"
#include "BaseService/Utils/FileText.h"
#include "BuildSettings.h"
#include "apps/pailtap-tool/ToolCommands.h"

namespace {

using BaseService::Configuration::Config;
using BaseService::Configuration::ConfigJson;

// A document that cannot be parsed still shows the model the game would get from it (the
// defaults); only a file that cannot be read at all is an error.
int ShowConfig(const std::string& file) {
  const std::string path =
      file.empty() ? pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir) +
                         "/text/AppConfig.xml"
                   : file;
  const auto text = BaseService::Utils::ReadFileText(path);
  if (!text) {
    std::cerr << "config show: cannot read " << path << "\n";
    return 1;
  }
  std::cout << ConfigJson(Config(std::string_view(*text))) << "\n";
  return 0;
}

}  // namespace

void RegisterConfigCommands(CLI::App& app, ToolContext& ctx) {
  CLI::App* config = app.add_subcommand("config", "the packaged application configuration");
  config->require_subcommand(1);
  CLI::App* show = config->add_subcommand(
      "show",
      "print the configuration model read from FILE (default: the packaged AppConfig) as JSON");
  auto file = std::make_shared<std::string>();
  show->add_option("FILE", *file, "configuration document to read");
  show->callback([&ctx, file] { ctx.exitCode = ShowConfig(*file); });
}
