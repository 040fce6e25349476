// The game's entry point: reads the command line, registers the scenes and runs the host.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ads_adapter/desktop/DesktopMobileAds.h"
#include "engine/Current.h"
#include "engine/DemoScene.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

#if __has_include("game/GameScenes.h")
#include "game/GameScenes.h"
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Pailtap: milk the cow."};
  engine::HostOptions o;
  std::vector<std::string> screenshots, dumps;
  std::string size, locale;
  uint64_t seed = 0;
  bool listScenes = false, probeWindow = false;
  app.add_flag("--headless", o.headless, "run without a window: fixed-step clocks, scripted input");
  app.add_option("--frames", o.frames, "number of frames to run (headless default 300)");
  app.add_option("--dt", o.dt, "headless frame step in seconds")->check(CLI::PositiveNumber);
  app.add_option("--input", o.inputFile, "input script to play")->check(CLI::ExistingFile);
  app.add_option("--screenshot", screenshots, "FRAME:FILE.png, repeatable");
  app.add_option("--dump-scene", dumps, "FRAME:FILE.json, repeatable");
  app.add_option("--data-dir", o.dataDir, "application data folder");
  app.add_option("--size", size, "window or screen size WxH (default 540x960)");
  app.add_option("--locale", locale, "culture tag for numbers and dates, e.g. de-DE");
  app.add_option("--scene", o.scene, "scene to start in");
  auto* seedOpt = app.add_option("--seed", seed, "random seed");
  app.add_flag("--list-scenes", listScenes, "print the registered scenes and exit");
  app.add_flag("--probe-window", probeWindow,
               "exit 0 when a window can be opened here, 1 otherwise");
  CLI11_PARSE(app, argc, argv);

  if (probeWindow) return engine::Host::CanOpenWindow() ? 0 : 1;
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
}
