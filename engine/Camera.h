// Cameras: orthographic or perspective projection, viewport in screen fractions, clearing.
#pragma once
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

/// What a camera clears before drawing.
enum class ClearMode { SolidColor, Depth, Nothing };

/// A camera on a scene object; it looks along the object's forward (+z) axis.
class Camera : public ComponentT<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";

  bool orthographic = true;
  float halfHeight = 5;    ///< half of the visible height in world units
  float fieldOfView = 60;  ///< vertical, degrees
  float nearPlane = 0.3f;
  float farPlane = 1000;
  Rect rect{0, 0, 1, 1};  ///< viewport in fractions of the screen
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  ClearMode clearMode = ClearMode::SolidColor;
  int depth = 0;        ///< cameras draw in increasing depth
  bool isMain = false;  ///< the camera `Camera::Main()` returns

  /// Where an orthographic camera stands and how much it shows.
  struct Framing {
    Vector3 position;      ///< world position of the camera's object
    float halfHeight = 5;  ///< half of the visible height in world units
  };
  /// Where a glide under way ends; set by whoever moves the camera, cleared on arrival. The
  /// renderer makes its pictures once for that framing and scales them on the way.
  std::optional<Framing> glideEnd;

  /// The first enabled camera marked main whose object is active, or null.
  static Camera* Main();
  /// Every enabled camera on an active object, in drawing order.
  static std::vector<Camera*> All();

  /// The viewport in pixels.
  Rect PixelRect() const;
  /// Width over height of the viewport in pixels (1 when the screen is empty).
  float Aspect() const;
  /// The camera's viewing direction in world space.
  Vector3 Forward() const;
  /// Screen pixel (origin bottom-left) plus distance `z` in front of the camera to a world point.
  Vector3 ScreenToWorld(Vector3 screen) const;
  /// World point to screen pixel; z is the distance in front of the camera.
  Vector3 WorldToScreen(Vector3 world) const;
  /// The same as seen from `framing` with this camera's turn and viewport (orthographic).
  Vector3 WorldToScreenFrom(const Framing& framing, Vector3 world) const;
  /// Asks the renderer to clear the given buffers over the current viewport before drawing.
  void Clear(bool clearDepth, bool clearColor, Color color);
};

}  // namespace engine
