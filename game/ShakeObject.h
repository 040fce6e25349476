// A decoration that trembles around where it was placed, in cycles that fade out and start again.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace game {

/// Shakes its object's position and rotation around their values at start.
class ShakeObject : public engine::ComponentT<ShakeObject> {
 public:
  static constexpr const char* kTypeName = "ShakeObject";

  /// Intensity lost per frame.
  float shake_decay = 0.002f;
  /// Intensity at the start of each shake cycle (world units of offset).
  float shake_intensity = 0.3f;

  void OnStart() override;
  void OnFrame() override;

  /// Takes the current position and rotation as the rest pose and starts a cycle at full intensity.
  void Shake();
  /// The current intensity.
  float Intensity() const { return temp_shake_intensity; }
  /// The rest position.
  engine::Vector3 OriginPosition() const { return originPosition; }
  /// The rest rotation.
  engine::Quaternion OriginRotation() const { return originRotation; }

 private:
  engine::Vector3 originPosition;
  engine::Quaternion originRotation;
  float temp_shake_intensity = 0;
};

}  // namespace game
