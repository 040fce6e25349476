// Two-finger zoom and pan for the camera on the same object.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace game {

/// While exactly two fingers are down: pans so the world point first under them stays under them,
/// and zooms by how much they spread or pinch.
class PinchZoom1 : public engine::ComponentT<PinchZoom1> {
 public:
  static constexpr const char* kTypeName = "PinchZoom1";

  /// Degrees of field of view per pixel of pinch (perspective cameras).
  float perspectiveZoomSpeed = 0.25f;
  /// Orthographic half-height units per pixel of pinch.
  float orthoZoomSpeed = 0.25f;

  void OnFrame() override;

  /// Midpoint of the fingers relative to the screen centre when the pinch began, in pixels.
  engine::Vector2 InitialMidpoint() const { return initialMidpoint; }
  /// World point under that midpoint when the pinch began.
  engine::Vector2 InitialScreenMidPoint() const { return initialSceenMidPoint; }

 private:
  engine::Vector2 initialMidpoint;
  engine::Vector2 initialSceenMidPoint;
};

}  // namespace game
