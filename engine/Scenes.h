// Scenes by name: a registry of builder functions, immediate and asynchronous loads.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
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
  friend class Scenes;
  std::atomic<float> m_progress{0};
  std::atomic<bool> m_done{false};
};

/// How a scene is made: `build` creates its objects on the main thread; the optional `preload`
/// runs on a worker before that (decoding art, reading files) and reports progress in [0, 1].
struct SceneDefinition {
  std::function<void()> build;
  std::function<void(const std::function<void(float)>& progress)> preload;
};

/// Registry and loader of scenes.
class Scenes {
 public:
  /// Registers (or replaces) a scene under its name; the registry is process-wide.
  static void Register(const std::string& name, SceneDefinition definition);
  /// Shorthand for a scene without a preload step.
  static void Register(const std::string& name, std::function<void()> build);
  /// Names of every registered scene, sorted.
  static std::vector<std::string> Names();
  /// Whether a scene of that name is registered.
  static bool Exists(const std::string& name);
  /// Replaces the running scene with `name` at the end of this frame. Unknown names log and do
  /// nothing.
  static void Load(const std::string& name);
  /// Starts loading `name` in the background; it replaces the running scene when ready.
  static std::shared_ptr<SceneLoad> LoadAsync(const std::string& name);
  /// Name of the running scene ("" before the first load).
  static std::string ActiveName();

  // --- used by the runtime ---
  /// Applies a pending load; called at the end of each frame.
  void EndOfFrame();
  /// Builds a scene at once (the host's first scene, tests).
  void LoadNow(const std::string& name);

 private:
  struct Pending {
    std::string name;
    std::shared_ptr<SceneLoad> op;
    std::shared_ptr<std::atomic<bool>> preloaded;
    int64_t requestedFrame = 0;
  };
  std::unique_ptr<Pending> m_pending;
  std::string m_active;
};

}  // namespace engine
