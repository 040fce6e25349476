// The static conveniences of game code: the frame clock, the wall clock, the screen, chance,
// input, the point query, scene loading and background work, each reaching the service of the
// runtime that is current. This is the one place that ties them together: the services know
// nothing of the runtime, and the runtime knows nothing of these.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clocks.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/SceneLoader.h"

namespace engine {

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

/// This frame's touches, pointer and keys.
class Input {
 public:
  /// Number of touches in this frame.
  static int TouchCount();
  /// Touch by index in this frame's list (an empty touch when out of range).
  static Touch TouchAt(int index);
  /// Every touch of this frame.
  static const std::vector<Touch>& Touches();
  /// The primary pointer went down in this frame (and no UI control took it).
  static bool PrimaryPressed();
  /// The primary pointer is down.
  static bool PrimaryHeld();
  /// The primary pointer went up in this frame.
  static bool PrimaryReleased();
  /// Pointer position in pixels (z = 0).
  static Vector3 PointerPosition();
  /// The key went down in this frame. Escape is the Android back key.
  static bool KeyPressed(Key key);
  /// Text typed in this frame.
  static const std::string& TypedText();
};

/// The point query over the colliders of the running scene.
class Physics {
 public:
  /// Ray from `origin` along `direction` (any length; zero means "the collider containing the
  /// origin"); `distance` defaults to unlimited.
  static PointHit PointQuery(Vector2 origin, Vector2 direction, float distance = 1e30f);
  /// The first collider containing the point, or null.
  static Collider* ColliderAt(Vector2 point);
};

/// Scenes by name.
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
};

/// Posts `fn` to the running main-thread queue (dropped when there is none).
void PostToMainThread(std::function<void()> fn);

/// Runs `work` on a worker thread, then posts `continuation` (if any) to the main thread.
/// Capture by value whatever the worker needs: nothing off the main thread may touch scene
/// objects or the preference store.
void RunInBackground(std::function<void()> work, std::function<void()> continuation);

}  // namespace engine
