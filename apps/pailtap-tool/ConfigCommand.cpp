// `config show [FILE]`: the configuration model the game would build from a document, as JSON.
#include <iostream>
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
// defaults), with a word on why; only a file that cannot be read at all is an error.
int ShowConfig(const std::string& file) {
  const std::string path =
      file.empty() ? pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir) +
                         "/text/AppConfig.xml"
                   : file;
  std::string error;
  const auto text = ReadConfigurationFile(path, error);
  if (!text) {
    std::cerr << "config show: cannot read " << path << ": " << error << "\n";
    return 1;
  }
  std::string problem;
  const Config config = Config::Read(*text, problem);
  if (!problem.empty())
    std::cerr << "config show: " << path << ": " << problem
              << "; the game would use the defaults shown (or what was read before that)\n";
  std::cout << ConfigJson(config) << "\n";
  return 0;
}

}  // namespace

std::optional<std::string> ReadConfigurationFile(const std::string& path, std::string& error) {
  const long long limit =
      pailtap::settings::GetInt("PAILTAP_CONFIG_MAX_BYTES", pailtap::settings::kConfigMaxBytes);
  auto text = BaseService::Utils::ReadFileText(path, limit, error);
  if (!text && error.rfind("larger than", 0) == 0) error += " (PAILTAP_CONFIG_MAX_BYTES)";
  return text;
}

void RegisterConfigCommands(CLI::App& app, ToolContext& ctx) {
  CLI::App* config = app.add_subcommand("config", "the packaged application configuration");
  config->require_subcommand(1);
  CLI::App* show = config->add_subcommand(
      "show",
      "print the configuration model read from FILE (default: --config, else the packaged "
      "AppConfig) as JSON");
  auto file = std::make_shared<std::string>();
  show->add_option("FILE", *file, "configuration document to read");
  show->callback(
      [&ctx, file] { ctx.exitCode = ShowConfig(file->empty() ? ctx.configFile : *file); });
}
