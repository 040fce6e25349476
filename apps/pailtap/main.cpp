// The game's entry point: reads the command line, registers the scenes and runs the host.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ads_adapter/desktop/DesktopMobileAds.h"
#include "engine/Current.h"
#include "engine/DemoScene.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

#if __has_include("game/GameScenes.h")
#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/FileText.h"
#include "BuildSettings.h"
#include "game/ConfigurationText.h"
#include "game/GameScenes.h"
#include "game/persistence/EncryptedPrefs.h"
#define PAILTAP_HAS_GAME_SCENES 1
#endif
#if __has_include("BaseService/Utils/Culture.h")
#include "BaseService/Utils/Culture.h"
#define PAILTAP_HAS_CULTURE 1
#endif

namespace {

// "FRAME:FILE" options into the host's list; a malformed one stops start-up with a message.
bool AddFrameFiles(const std::vector<std::string>& in,
                   std::vector<std::pair<int64_t, std::string>>& out, const char* option) {
  for (const std::string& s : in) {
    auto parsed = engine::ParseFrameFile(s);
    if (!parsed) {
      std::fprintf(stderr, "error: %s expects FRAME:FILE, got '%s'\n", option, s.c_str());
      return false;
    }
    out.push_back(*parsed);
  }
  return true;
}

// Past these a run is a mistake, not a wish: a billion frames is half a year at 60 per second, and
// a step longer than a second makes every motion jump out of the picture.
constexpr int64_t kMaxFrames = 1'000'000'000;
constexpr double kMaxDt = 1.0;

// The whole text as a number in [min, max]; anything else (sign where none fits, trailing text,
// overflow, nan, infinities) is none.
template <typename T>
std::optional<T> ParseInRange(const std::string& text, T min, T max) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

// Anything thrown past the host ends the run with a message rather than an abort.
int main(int argc, char** argv) try {
  CLI::App app{"Pailtap: milk the cow."};
  engine::HostOptions o;
  std::vector<std::string> screenshots, dumps;
  std::string size, locale, configFile, framesText, dtText;
  uint64_t seed = 0;
  bool listScenes = false, probeWindow = false;
  app.add_flag("--headless", o.headless, "run without a window: fixed-step clocks, scripted input");
  app.add_option("--frames", framesText,
                 "number of frames to run, 1 to 1000000000 (headless default 300)");
  app.add_option("--dt", dtText, "headless frame step in seconds, above 0 and at most 1");
  app.add_option("--input", o.inputFile, "input script to play")->check(CLI::ExistingFile);
  app.add_option("--screenshot", screenshots, "FRAME:FILE.png, repeatable");
  app.add_option("--dump-scene", dumps, "FRAME:FILE.json, repeatable");
  auto* dataDirOpt = app.add_option("--data-dir", o.dataDir, "application data folder");
  app.add_option("--size", size, "window or screen size WxH (default 540x960)");
  app.add_option("--locale", locale, "culture tag for numbers and dates, e.g. de-DE");
  app.add_option("--scene", o.scene, "scene to start in");
  app.add_option("--config", configFile,
                 "configuration XML used in place of the packaged one (servers, defaults)")
      ->check(CLI::ExistingFile);
  auto* seedOpt = app.add_option("--seed", seed, "random seed");
  app.add_flag("--list-scenes", listScenes, "print the registered scenes and exit");
  app.add_flag("--probe-window", probeWindow,
               "exit 0 when a window can be opened here, 1 otherwise");
  CLI11_PARSE(app, argc, argv);

  if (probeWindow) return engine::Host::CanOpenWindow() ? 0 : 1;
  if (app.count("--frames")) {
    auto frames = ParseInRange<int64_t>(framesText, 1, kMaxFrames);
    if (!frames) {
      std::fprintf(stderr, "error: --frames expects a whole number from 1 to %lld, got '%s'\n",
                   static_cast<long long>(kMaxFrames), framesText.c_str());
      return 2;
    }
    o.frames = *frames;
  }
  if (app.count("--dt")) {
    auto dt = ParseInRange<double>(dtText, 0.0, kMaxDt);
    if (!dt || *dt <= 0.0) {
      std::fprintf(stderr, "error: --dt expects seconds above 0 and at most 1, got '%s'\n",
                   dtText.c_str());
      return 2;
    }
    o.dt = *dt;
  }
  if (dataDirOpt->count() > 0 && o.dataDir.empty()) {
    std::fprintf(stderr, "error: --data-dir expects a folder, got ''\n");
    return 2;
  }
  if (!size.empty()) {
    auto wh = engine::ParseSize(size);
    if (!wh) {
      std::fprintf(stderr, "error: --size expects WxH, got '%s'\n", size.c_str());
      return 2;
    }
    o.width = wh->first;
    o.height = wh->second;
  }
  if (!AddFrameFiles(screenshots, o.screenshots, "--screenshot") ||
      !AddFrameFiles(dumps, o.dumps, "--dump-scene"))
    return 2;
  if (*seedOpt) o.seed = seed;

  if (!locale.empty()) {
#ifdef PAILTAP_HAS_CULTURE
    BaseService::Utils::Culture::SetCurrent(locale);
#else
    engine::Log::Warning("--locale is not supported by this build; ignored");
#endif
  }

  if (!configFile.empty()) {
#ifdef PAILTAP_HAS_GAME_SCENES
    // Bounded like the tool's read, so a device file or a huge document ends in an error
    // instead of taking all memory.
    std::string readError;
    std::optional<std::string> text = BaseService::Utils::ReadFileText(
        configFile,
        pailtap::settings::GetInt("PAILTAP_CONFIG_MAX_BYTES", pailtap::settings::kConfigMaxBytes),
        readError);
    if (!text) {
      if (readError.rfind("larger than", 0) == 0) readError += " (PAILTAP_CONFIG_MAX_BYTES)";
      std::fprintf(stderr, "error: --config cannot read '%s': %s\n", configFile.c_str(),
                   readError.c_str());
      return 2;
    }
    // The first initialization wins: handing the text over before any scene exists makes this
    // run use it, and the controller's own loading asks ConfigurationText for the same text.
    game::SetConfigurationOverride(*text);
    BaseService::Configuration::AppConfig::Initialize(std::string_view(*text), false);
#else
    engine::Log::Warning("--config is not supported by this build; ignored");
#endif
  }

#ifdef PAILTAP_HAS_GAME_SCENES
  // Secrets that would leave the player's data readable are refused before anything is stored.
  if (auto problem = game::EncryptedPrefs::ConfiguredSecretsProblem()) {
    std::fprintf(stderr, "error: %s\n", problem->c_str());
    return 2;
  }
#endif

  // The desktop build's ads are labelled test ads drawn by the engine; a phone build installs
  // its real SDK behind the same seam instead.
  ads_adapter::desktop::DesktopMobileAds::Install();

  engine::RegisterDemoScene();
#ifdef PAILTAP_HAS_GAME_SCENES
  game::RegisterGameScenes();
#endif
  if (listScenes) {
    for (const std::string& n : engine::Scenes::Names()) std::cout << n << '\n';
    return 0;
  }
  if (o.scene.empty())
    o.scene = engine::Scenes::Exists("IntroScene") ? "IntroScene" : engine::kDemoSceneName;

  engine::Host host(std::move(o));
  return host.Run();
} catch (const std::exception& e) {
  std::fprintf(stderr, "error: %s\n", e.what());
  return 1;
} catch (...) {
  std::fprintf(stderr, "error: unknown failure\n");
  return 1;
}
