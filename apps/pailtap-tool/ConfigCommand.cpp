// `config show [FILE]`: the configuration model the game would build from a document, as JSON.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "BaseService/Configuration/Config.h"
#include "BaseService/Configuration/ConfigJson.h"
#include "BuildSettings.h"
#include "apps/pailtap-tool/ToolCommands.h"

namespace {

using BaseService::Configuration::Config;
using BaseService::Configuration::ConfigJson;

std::optional<std::string> ReadFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, got);
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

// A document that cannot be parsed still shows the model the game would get from it (the
// defaults); only a file that cannot be read at all is an error.
int ShowConfig(const std::string& file) {
  const std::string path =
      file.empty() ? pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir) + "/text/AppConfig.xml"
                   : file;
  const auto text = ReadFile(path);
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
      "show", "print the configuration model read from FILE (default: the packaged AppConfig) as JSON");
  auto file = std::make_shared<std::string>();
  show->add_option("FILE", *file, "configuration document to read");
  show->callback([&ctx, file] { ctx.exitCode = ShowConfig(*file); });
}
