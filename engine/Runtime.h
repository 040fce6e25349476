// The running world: objects, the frame loop, clocks, scenes and the main-thread queue.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clocks.h"
#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

class SceneObject;
class Component;
class Camera;
class PhysicsWorld;
class SceneLoader;
class MainThreadQueue;

/// A clear of the frame buffer requested by a component before its camera draws.
struct ClearRequest {
  Rect viewport;  ///< screen fractions
  Color color;
  bool clearColor = true;
  bool clearDepth = true;
};

/// One engine instance: the scene core (objects, the frame loop) and the services it owns (input,
/// physics world, scene loader, main-thread queue, clocks, chance). Exactly one is current at a
/// time; the static conveniences of engine/Current.h reach it through `Runtime::Current()`.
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

  // --- state reached through the static conveniences (engine/Current.h) ---
  double time() const { return m_clocks.time(); }
  double frameDelta() const { return m_clocks.frameDelta(); }
  double secondsSinceStart() const { return m_clocks.SecondsSinceStart(); }
  LocalDateTime WallNow() const { return m_clocks.WallNow(); }
  int screenWidth() const { return m_screenW; }
  int screenHeight() const { return m_screenH; }
  float screenDpi() const { return m_dpi; }
  InputState& input() { return *m_input; }
  PhysicsWorld& physics() { return *m_physics; }
  SceneLoader& scenes() { return *m_scenes; }
  MainThreadQueue& mainQueue() { return *m_queue; }
  /// Shared handle of the queue, so workers can post after the runtime is gone (the post is
  /// dropped).
  std::shared_ptr<MainThreadQueue> mainQueuePtr() const { return m_queue; }
  uint64_t NextRandom() { return m_random.Next(); }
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

  Clocks m_clocks;
  RandomSource m_random;
  int64_t m_frameCount = 0;
  int m_screenW = 1080, m_screenH = 1920;
  float m_dpi = 96;
  bool m_quitting = false;

  std::vector<std::shared_ptr<SceneObject>> m_objects;
  std::vector<Component*> m_pendingStart;
  std::vector<SceneObject*> m_destroyObjects;
  std::vector<Component*> m_destroyComponents;
  std::vector<ClearRequest> m_clears;
  std::unique_ptr<InputState> m_input;
  std::unique_ptr<PhysicsWorld> m_physics;
  std::unique_ptr<SceneLoader> m_scenes;
  std::shared_ptr<MainThreadQueue> m_queue;
  Runtime* m_previous = nullptr;
  std::function<void()> m_preUpdate;
};

}  // namespace engine
