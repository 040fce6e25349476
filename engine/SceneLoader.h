// Scenes by name: a process-wide registry of builder functions, and the loader a runtime owns
// that replaces its scene at the end of a frame, at once or after a background preload.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Handle of an asynchronous scene load.
class SceneLoad {
 public:
  /// Rises to 0.9 while the scene's assets load; 1 once the scene is being activated.
  float Progress() const { return m_progress.load(std::memory_order_acquire); }
  /// True once the new scene is active.
  bool IsDone() const { return m_done.load(std::memory_order_acquire); }
  /// When false, the load stops at 0.9 and waits.
  bool allowActivation = true;

 private:
  friend class SceneLoader;
  std::atomic<float> m_progress{0};
  std::atomic<bool> m_done{false};
};

/// How a scene is made: `build` creates its objects on the main thread; the optional `preload`
/// runs on a worker before that (decoding art, reading files) and reports progress in [0, 1].
struct SceneDefinition {
  std::function<void()> build;
  std::function<void(const std::function<void(float)>& progress)> preload;
};

/// The process-wide registry of scenes; safe from any thread.
class SceneRegistry {
 public:
  /// Registers (or replaces) a scene under its name.
  static void Register(const std::string& name, SceneDefinition definition);
  /// Names of every registered scene, sorted.
  static std::vector<std::string> Names();
  /// The scene of that name, or none.
  static std::optional<SceneDefinition> Lookup(const std::string& name);
};

/// One runtime's scene loader. It knows nothing of the runtime: what a load must do to the
/// running scene and where a preload runs are given to it.
class SceneLoader {
 public:
  /// What a load needs from its owner.
  struct Hooks {
    /// Destroys every object of the running scene (not those kept across scenes).
    std::function<void()> clearScene;
    /// Runs a preload off the main thread.
    std::function<void(std::function<void()>)> runInBackground;
  };
  explicit SceneLoader(Hooks hooks) : m_hooks(std::move(hooks)) {}

  /// Replaces the running scene with `name` at the end of the frame `frame`. Unknown names log
  /// and do nothing.
  void Load(const std::string& name, int64_t frame);
  /// Starts loading `name` in the background; it replaces the running scene when ready, at the
  /// end of a later frame than `frame`.
  std::shared_ptr<SceneLoad> LoadAsync(const std::string& name, int64_t frame);
  /// Name of the running scene ("" before the first load).
  const std::string& ActiveName() const { return m_active; }
  /// Applies a pending load; called at the end of each frame with that frame's number.
  void EndOfFrame(int64_t frame);
  /// Builds a scene at once (the host's first scene, tests).
  void LoadNow(const std::string& name);

 private:
  struct Pending {
    std::string name;
    std::shared_ptr<SceneLoad> op;
    std::shared_ptr<std::atomic<bool>> preloaded;
    int64_t requestedFrame = 0;
  };
  Hooks m_hooks;
  std::unique_ptr<Pending> m_pending;
  std::string m_active;
};

}  // namespace engine
