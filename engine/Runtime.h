// The running world: objects, the frame loop, clocks, scenes and the main-thread queue.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

class SceneObject;
class Component;
class Camera;
class PhysicsWorld;
class Scenes;
class MainThreadQueue;

/// A clear of the frame buffer requested by a component before its camera draws.
struct ClearRequest {
  Rect viewport;  ///< screen fractions
  Color color;
  bool clearColor = true;
  bool clearDepth = true;
};

/// How the clocks advance.
enum class ClockMode {
  RealTime,  ///< frame clock and wall clock follow the system clocks
  FixedStep  ///< every clock advances by the fixed step per frame, so a scripted run is
             ///< deterministic
};

/// Local wall-clock time: 100 ns ticks since 0001-01-01T00:00 local time, with the UTC offset in
/// force.
struct LocalDateTime {
  int64_t ticks = 0;
  int32_t utcOffsetMinutes = 0;
  /// Seconds from `earlier` to this, in double precision.
  double SecondsSince(const LocalDateTime& earlier) const {
    return static_cast<double>(ticks - earlier.ticks) / 1e7;
  }
  bool operator==(const LocalDateTime&) const = default;
};

/// One engine instance. Exactly one is current at a time; the static facades (Time, Input, Screen,
/// Scenes, Physics, Camera::main) reach it through `Runtime::Current()`.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The current instance (the most recently constructed live one), or null.
  static Runtime* Current();

  /// Chooses how clocks advance; `step` is the frame duration for FixedStep.
  void SetClockMode(ClockMode mode, double step = 1.0 / 60.0);
  /// Seeds the engine's random numbers (headless runs seed for repeatable screenshots).
  void Seed(uint64_t seed);
  /// Sets the screen size in pixels and its density.
  void SetScreen(int width, int height, float dpi);

  /// Runs `hook` every frame right after the frame's input is applied and before OnStart and
  /// OnFrame; the host's UI event pass lives here so a click reaches its button before game code
  /// runs.
  void SetPreUpdateHook(std::function<void()> hook) { m_preUpdate = std::move(hook); }
  /// Runs one frame: clocks, OnStart, OnFrame, routines, main-thread queue, OnBeforeCull, `render`,
  /// end-of-frame destruction and scene change. Input for the frame must already be fed.
  void RunFrame(const std::function<void()>& render = {});
  /// Delivers OnQuit, waits (bounded) for background work, then destroys every object.
  void Quit();
  /// Number of frames run so far.
  int64_t frameCount() const { return m_frameCount; }

  // --- state reached through the static facades ---
  double time() const { return m_time; }
  double frameDelta() const { return m_deltaTime; }
  double secondsSinceStart() const;
  LocalDateTime WallNow() const;
  int screenWidth() const { return m_screenW; }
  int screenHeight() const { return m_screenH; }
  float screenDpi() const { return m_dpi; }
  InputState& input() { return *m_input; }
  PhysicsWorld& physics() { return *m_physics; }
  Scenes& scenes() { return *m_scenes; }
  MainThreadQueue& mainQueue() { return *m_queue; }
  /// Shared handle of the queue, so workers can post after the runtime is gone (the post is
  /// dropped).
  std::shared_ptr<MainThreadQueue> mainQueuePtr() const { return m_queue; }
  uint64_t NextRandom();
  /// Objects in the scene, in creation order (templates excluded).
  const std::vector<std::shared_ptr<SceneObject>>& objects() const { return m_objects; }
  /// Clears requested during this frame's OnBeforeCull, for the renderer.
  std::vector<ClearRequest>& clearRequests() { return m_clears; }
  /// Destroys every object not kept across loads (used by scene loading).
  void DestroySceneObjects();

 private:
  friend class SceneObject;
  friend class Component;
  void Register(std::shared_ptr<SceneObject> object);
  void QueueStart(Component* c);
  void QueueDestroy(SceneObject* object);
  void QueueDestroy(Component* component);
  void FlushDestroyed();
  void DestroyNow(SceneObject* object);

  ClockMode m_clockMode = ClockMode::RealTime;
  double m_step = 1.0 / 60.0;
  double m_time = 0;
  double m_deltaTime = 0;
  int64_t m_frameCount = 0;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastFrame;
  LocalDateTime m_wallAtStart;
  int m_screenW = 1080, m_screenH = 1920;
  float m_dpi = 96;
  uint64_t m_rng = 0x9E3779B97F4A7C15ull;
  bool m_quitting = false;

  std::vector<std::shared_ptr<SceneObject>> m_objects;
  std::vector<Component*> m_pendingStart;
  std::vector<SceneObject*> m_destroyObjects;
  std::vector<Component*> m_destroyComponents;
  std::vector<ClearRequest> m_clears;
  std::unique_ptr<InputState> m_input;
  std::unique_ptr<PhysicsWorld> m_physics;
  std::unique_ptr<Scenes> m_scenes;
  std::shared_ptr<MainThreadQueue> m_queue;
  Runtime* m_previous = nullptr;
  std::function<void()> m_preUpdate;
};

/// Frame clock and frame duration.
class FrameClock {
 public:
  /// Seconds since start-up at the beginning of this frame; constant within a frame.
  static float Now();
  /// Same in double precision.
  static double NowPrecise();
  /// Duration of the last frame in seconds.
  static float Delta();
  /// Frames run so far.
  static int64_t FrameCount();
};

/// The wall clock (local date-time, 100 ns resolution).
class WallClock {
 public:
  /// Now, local time. In fixed-step runs it advances with the frames.
  static LocalDateTime Now();
  /// The system's local time now, whatever the clock mode.
  static LocalDateTime SystemNow();
};

/// Screen size and density.
class Screen {
 public:
  /// Width in pixels.
  static int Width();
  /// Height in pixels.
  static int Height();
  /// Dots per inch.
  static float Dpi();
};

/// Uniform random numbers from the engine's generator.
class Random {
 public:
  /// Uniform in [0, 1].
  static float Unit();
  /// Uniform in [min, max] (either order).
  static float Range(float min, float max);
  /// Uniform integer in [min, max).
  static int Range(int min, int max);
  /// A uniformly distributed point inside the unit sphere.
  static Vector3 InUnitSphere();
};

}  // namespace engine
