// `config show [FILE]`: the configuration model the game would build from a document, as JSON.
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
    if (static_cast<long long>(text.size()) + static_cast<long long>(got) > limit) {
      error = "larger than " + std::to_string(limit) + " bytes (PAILTAP_CONFIG_MAX_BYTES)";
      return std::nullopt;
    }
    text.append(buffer, got);
  }
  if (std::ferror(in.get())) {
    error = std::strerror(errno);
    return std::nullopt;
  }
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
