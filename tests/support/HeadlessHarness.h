// Runs a registered scene headless, frame by frame, with scripted input; returns screenshots and
// scene dumps. The end-to-end tests of the engine and of the game are written on top of it.
//
// Usage:
//   pailtap::test::HeadlessHarness h({.scene = "GameScene"});   // 540 x 960, 60 fps fixed step
//   ASSERT_TRUE(h.ok());
//   h.Script("10 click world 0 6\n20 down 1 world 1 -2\n30 up 1 world 1 -3\n");
//   h.RunUntil(40);                        // frames 0..39 have run
//   engine::PixelImage shot = h.Screenshot();        // what frame 39 showed
//   nlohmann::json scene = h.Dump();                 // the scene after frame 39
//   const nlohmann::json* o = h.FindObject(scene, "Canvas/Score");
//
// Frames are counted from 0 (the first frame after the scene was built); script lines name
// absolute frames. Every Log::Info line of the run is kept in log() (warnings start
// "warning: ") and still printed. The data folder is a fresh temporary folder unless one is given.
// Header-only so any test program can use it without a link dependency of the support library.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneDump.h"
#include "support/TempDir.h"

namespace pailtap::test {

/// How a headless run is set up.
struct HeadlessConfig {
  std::string scene{};              ///< registered scene to start in
  int width = 540, height = 960;    ///< screen in pixels
  float dpi = 0;                    ///< screen density; 0: the headless default (96)
  double dt = 1.0 / 60.0;           ///< fixed frame step
  uint64_t seed = 1;                ///< random seed
  std::filesystem::path dataDir{};  ///< empty: a fresh temporary folder
  std::string script{};             ///< input script played from frame 0
};

/// One headless game, driven by the test.
class HeadlessHarness {
 public:
  explicit HeadlessHarness(HeadlessConfig config) {
    if (config.dataDir.empty()) {
      m_temp = std::make_unique<TempDir>("headless");
      config.dataDir = m_temp->path();
    }
    m_previousSink = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      std::string text = level == engine::LogLevel::Warning ? "warning: "
                         : level == engine::LogLevel::Error ? "error: "
                                                            : "";
      text += line;
      std::fprintf(stderr, "%s\n", text.c_str());
      std::lock_guard lock(m_logMutex);
      m_log.push_back(std::move(text));
    });
    engine::HostOptions o;
    o.headless = true;
    o.frames = INT64_MAX;
    o.dt = config.dt;
    o.width = config.width;
    o.height = config.height;
    o.dpi = config.dpi;
    o.scene = config.scene;
    o.seed = config.seed;
    o.dataDir = config.dataDir.string();
    o.inputScript = config.script;
    m_host = std::make_unique<engine::Host>(std::move(o));
    m_ok = m_host->Init();
  }
  ~HeadlessHarness() {
    m_host.reset();
    engine::Log::SetSink(std::move(m_previousSink));
  }
  HeadlessHarness(const HeadlessHarness&) = delete;
  HeadlessHarness& operator=(const HeadlessHarness&) = delete;

  /// Whether the scene started.
  bool ok() const { return m_ok; }
  /// Adds script lines (absolute frames; lines for frames already run are reported and skipped).
  void Script(std::string_view text) { m_host->script().Append(text); }
  /// Runs `n` more frames.
  void RunFrames(int64_t n) {
    for (int64_t i = 0; i < n && m_ok; ++i) m_host->Iterate();
  }
  /// Runs frames until `frame` frames have run in all (frames 0 .. frame-1).
  void RunUntil(int64_t frame) { RunFrames(frame - this->frame()); }
  /// Frames run so far.
  int64_t frame() const { return m_ok ? m_host->runtime().frameCount() : 0; }
  /// The picture of the last frame.
  engine::PixelImage Screenshot() const { return m_host->Capture(); }
  /// The scene now (after the last frame).
  nlohmann::json Dump() const { return nlohmann::json::parse(engine::SceneDump::ToJson()); }
  /// Writes the last frame to a PNG file (to look at a failing test).
  bool SavePng(const std::string& file) const { return m_host->renderer().SavePng(file); }
  /// The object with this path in a dump, or null.
  static const nlohmann::json* FindObject(const nlohmann::json& dump, std::string_view path) {
    if (!dump.contains("objects")) return nullptr;
    for (const auto& o : dump["objects"])
      if (o.value("path", std::string()) == path) return &o;
    return nullptr;
  }
  /// The first component of `type` of a dumped object, or null.
  static const nlohmann::json* FindComponent(const nlohmann::json& object, std::string_view type) {
    if (!object.contains("components")) return nullptr;
    for (const auto& c : object["components"])
      if (c.value("type", std::string()) == type) return &c;
    return nullptr;
  }
  /// Every log line so far.
  std::vector<std::string> log() const {
    std::lock_guard lock(m_logMutex);
    return m_log;
  }
  /// The host (runtime, renderer, events).
  engine::Host& host() { return *m_host; }
  /// The runtime.
  engine::Runtime& runtime() { return m_host->runtime(); }
  /// The data folder in use.
  std::filesystem::path dataDir() const { return m_host->options().dataDir; }

 private:
  std::unique_ptr<TempDir> m_temp;
  std::unique_ptr<engine::Host> m_host;
  engine::Log::Sink m_previousSink;
  mutable std::mutex m_logMutex;
  std::vector<std::string> m_log;
  bool m_ok = false;
};

}  // namespace pailtap::test
