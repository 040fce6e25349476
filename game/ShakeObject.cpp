// Every offset is taken from the rest pose, so however long it shakes the object never drifts.
// The perturbed rotation is applied as it is; the renderer normalises rotations when drawing.
#include "game/ShakeObject.h"

#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace game {

void ShakeObject::OnStart() { Shake(); }

void ShakeObject::Shake() {
  originPosition = transform()->WorldPosition();
  originRotation = transform()->WorldRotation();
  temp_shake_intensity = shake_intensity;
}

void ShakeObject::OnFrame() {
  engine::Transform* t = transform();
  if (temp_shake_intensity > 0) {
    t->SetWorldPosition(originPosition + engine::Random::InUnitSphere() * temp_shake_intensity);
    const float i = temp_shake_intensity;
    // Drawn one after the other in x, y, z, w order, so a seeded run repeats exactly.
    const float dx = engine::Random::Range(-i, i) * 0.2f;
    const float dy = engine::Random::Range(-i, i) * 0.2f;
    const float dz = engine::Random::Range(-i, i) * 0.2f;
    const float dw = engine::Random::Range(-i, i) * 0.2f;
    t->SetWorldRotation({originRotation.x + dx, originRotation.y + dy, originRotation.z + dz,
                         originRotation.w + dw});
    temp_shake_intensity -= shake_decay;
  } else {
    temp_shake_intensity = shake_intensity;
  }
}

}  // namespace game
