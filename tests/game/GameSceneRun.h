// An in-process run of the game's scenes for end-to-end tests: a fixed-step engine runtime with
// the UI event pass, scripted touches and clicks in screen pixels, and an optional off-screen
// renderer for screenshots. It plays exactly the frames the host would, minus the window.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UILayout.h"
#include "engine/UiEventPass.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"

using namespace game;  // the game components under test

namespace gametest {

/// Frames per second of the fixed-step clock the runs use.
inline constexpr double kStep = 1.0 / 60.0;

/// Where test runs write their pictures.
inline std::string ScreenshotDir() { return std::string(PAILTAP_TEST_BINARY_DIR) + "/screenshots"; }

/// One engine runtime with a scene loaded, driven frame by frame.
class SceneRun {
 public:
  explicit SceneRun(const std::string& scene = "GameScene", int width = 1080, int height = 1920,
                    bool withRenderer = false)
      : m_events(m_runtime) {
    m_previousSink = engine::Log::SetSink(
        [this](engine::LogLevel, std::string_view line) { log.emplace_back(line); });
    BaseService::Utils::Culture::SetCurrent("C");
    // Every run starts as a first start on a fresh device and leaves nothing behind.
    engine::PreferenceStore::OpenInMemory();
    m_runtime.SetClockMode(engine::ClockMode::FixedStep, kStep);
    m_runtime.Seed(7);
    m_runtime.SetScreen(width, height, 96);
    if (withRenderer) m_renderer = engine::Renderer::CreateOffscreen(width, height);
    RegisterGameScenes();
    if (!scene.empty()) m_runtime.scenes().LoadNow(scene);
  }
  ~SceneRun() {
    m_runtime.Quit();
    engine::PreferenceStore::Close();
    engine::Log::SetSink(m_previousSink);
  }
  SceneRun(const SceneRun&) = delete;
  SceneRun& operator=(const SceneRun&) = delete;

  engine::Runtime& runtime() { return m_runtime; }
  engine::Renderer* renderer() { return m_renderer.get(); }

  /// Runs `n` frames; they are drawn only when `drawFrames` is set (pictures are taken with
  /// Screenshot, which draws the state the last frame left).
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (m_renderer && drawFrames)
        m_runtime.RunFrame([this] { m_renderer->RenderFrame(); });
      else
        m_runtime.RunFrame();
    }
  }
  /// Draw every frame (slow at phone resolutions; only for tests about drawing itself).
  bool drawFrames = false;
  /// Runs frames until `done` holds (checked after each frame); false when `limit` frames pass
  /// first.
  template <class Pred>
  bool FrameUntil(Pred done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  /// Changes the screen size, as a window resize or rotation would.
  void Resize(int width, int height) {
    m_runtime.SetScreen(width, height, 96);
    if (m_renderer) m_renderer->Resize(width, height);
  }
  /// Draws the current state once more and writes it as a PNG under the screenshot folder.
  bool Screenshot(const std::string& file) {
    if (!m_renderer) return false;
    m_renderer->RenderFrame();
    std::error_code ec;
    std::filesystem::create_directories(ScreenshotDir(), ec);
    return m_renderer->SavePng(ScreenshotDir() + "/" + file);
  }

  // --- the scene ---------------------------------------------------------------------------
  /// The first object of that name, active or not.
  engine::SceneObject* Object(std::string_view name) const {
    for (auto& o : m_runtime.objects())
      if (!o->IsDestroyed() && o->name == name) return o.get();
    return nullptr;
  }
  /// The object at a path of names from a root ("Canvas/SettingsPanel/Card/Close").
  engine::SceneObject* Path(std::string_view path) const {
    const size_t slash = path.find('/');
    engine::SceneObject* root = Object(path.substr(0, slash));
    return slash == std::string_view::npos ? root : PathFrom(root, path.substr(slash + 1));
  }
  /// The first component of type T in the scene.
  template <class T>
  T* Find() const {
    for (auto& o : m_runtime.objects())
      if (!o->IsDestroyed())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  /// Every object whose name is `name`.
  int Count(std::string_view name) const {
    int n = 0;
    for (auto& o : m_runtime.objects())
      if (!o->IsDestroyed() && o->name == name) ++n;
    return n;
  }

  GameManager& gm() const {
    GameManager* g = Find<GameManager>();
    EXPECT_NE(g, nullptr);
    return *g;
  }
  engine::Camera& camera() const { return *engine::Camera::Main(); }
  engine::SceneObject* udder(int i) const { return Object("Udder" + std::to_string(i)); }

  // --- input -------------------------------------------------------------------------------
  /// The screen pixel of a world point under the main camera as it stands now.
  engine::Vector2 ToScreen(engine::Vector3 world) const {
    const engine::Vector3 s = camera().WorldToScreen(world);
    return {s.x, s.y};
  }
  /// The world point the game will compute for a screen pixel now.
  engine::Vector3 ToWorld(engine::Vector2 px) const {
    return camera().ScreenToWorld({px.x, px.y, 0});
  }

  void Push(engine::RawInputEvent::Kind kind, int finger, engine::Vector2 px) {
    engine::RawInputEvent e;
    e.kind = kind;
    e.finger = finger;
    e.position = px;
    m_runtime.input().Push(e);
  }
  void Down(int finger, engine::Vector2 px) {
    Push(engine::RawInputEvent::Kind::TouchDown, finger, px);
  }
  void Move(int finger, engine::Vector2 px) {
    Push(engine::RawInputEvent::Kind::TouchMove, finger, px);
  }
  void Up(int finger, engine::Vector2 px) {
    Push(engine::RawInputEvent::Kind::TouchUp, finger, px);
  }
  void Cancel(int finger) { Push(engine::RawInputEvent::Kind::TouchCancel, finger, {}); }

  /// A mouse click at a pixel: pressed in the next frame, released in the one after.
  void Click(engine::Vector2 px) {
    Push(engine::RawInputEvent::Kind::MouseDown, 0, px);
    Frame();
    Push(engine::RawInputEvent::Kind::MouseUp, 0, px);
    Frame();
  }
  /// A click on the centre of a UI object (its handler runs in the second frame).
  bool Press(engine::SceneObject* ui) {
    if (!ui) return false;
    auto rect = engine::UILayout::ScreenRect(ui->transform());
    if (!rect) return false;
    Click({rect->x + rect->width * 0.5f, rect->y + rect->height * 0.5f});
    return true;
  }

  // --- the play cycle ----------------------------------------------------------------------
  /// Taps the title band and runs until the camera has arrived at the cow.
  void StartGame() {
    Click(ToScreen({0, 6, 0}));
    ASSERT_TRUE(gm().ZoomingToGame());
    ASSERT_TRUE(FrameUntil([&] { return !gm().ZoomingToGame(); }, 200));
  }

  /// One stroke on an udder: down at `fromY` (world), one move per entry of `path`, lifted at the
  /// last point. Returns the world heights the game saw, down point first.
  std::vector<float> Stroke(int finger, int udderIndex, float fromY,
                            const std::vector<float>& path) {
    const float x = udder(udderIndex)->transform()->WorldPosition().x;
    std::vector<float> seen;
    engine::Vector2 px = ToScreen({x, fromY, 0});
    seen.push_back(ToWorld(px).y);
    Down(finger, px);
    Frame();
    for (size_t i = 0; i < path.size(); ++i) {
      px = ToScreen({x, path[i], 0});
      seen.push_back(ToWorld(px).y);
      if (i + 1 == path.size())
        Up(finger, px);
      else
        Move(finger, px);
      Frame();
    }
    if (path.empty()) {
      Up(finger, px);
      Frame();
    }
    return seen;
  }

  /// Lines written to the debug log during the run.
  std::vector<std::string> log;

 private:
  static engine::SceneObject* PathFrom(engine::SceneObject* go, std::string_view rest) {
    while (go && !rest.empty()) {
      const size_t slash = rest.find('/');
      engine::Transform* child = go->transform()->Find(rest.substr(0, slash));
      go = child ? child->object() : nullptr;
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
    return go;
  }

  engine::Runtime m_runtime;
  engine::UiEventPass m_events;
  std::unique_ptr<engine::Renderer> m_renderer;
  engine::Log::Sink m_previousSink;
};

}  // namespace gametest
