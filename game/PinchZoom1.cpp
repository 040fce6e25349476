// Pinch arithmetic in screen pixels; one pixel is `u` world units at the current zoom.
#include "game/PinchZoom1.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace game {

namespace {
// The fingers' midpoint relative to the screen centre; the centre is taken in whole pixels.
engine::Vector2 MidpointFromCentre(const engine::Touch& t0, const engine::Touch& t1) {
  const int halfW = engine::Screen::Width() / 2, halfH = engine::Screen::Height() / 2;
  return {(t1.position.x + t0.position.x) * 0.5f - static_cast<float>(halfW),
          (t1.position.y + t0.position.y) * 0.5f - static_cast<float>(halfH)};
}
}  // namespace

void PinchZoom1::OnFrame() {
  // With one finger, or three, the camera keeps its place and zoom.
  if (engine::Input::TouchCount() != 2) return;
  engine::Camera* cam = object()->GetComponent<engine::Camera>();
  if (!cam) return;
  const engine::Touch t0 = engine::Input::TouchAt(0);
  const engine::Touch t1 = engine::Input::TouchAt(1);

  // Last frame's positions are worked back from the movement, so no finger positions need storing
  // between frames.
  const engine::Vector2 prev0 = t0.position - t0.movement;
  const engine::Vector2 prev1 = t1.position - t1.movement;
  const float prevDistance = (prev0 - prev1).Magnitude();
  const float distance = (t0.position - t1.position).Magnitude();
  // Positive when the fingers close in: from 300 to 280 pixels apart gives 20, which at a speed of
  // 0.25 adds 5 to halfHeight and shows more of the world.
  const float deltaMagnitude = prevDistance - distance;

  const float u = cam->halfHeight / (static_cast<float>(engine::Screen::Height()) * 0.5f);
  engine::Transform* t = transform();
  const engine::Vector3 c = t->WorldPosition();

  // Must come before the pan: in this frame the pan then subtracts the same offset it has just
  // added, and x and y stay put.
  if (t0.phase == engine::FingerPhase::Down || t1.phase == engine::FingerPhase::Down) {
    initialMidpoint = MidpointFromCentre(t0, t1);
    initialSceenMidPoint = {c.x + u * initialMidpoint.x, c.y + u * initialMidpoint.y};
  }
  const engine::Vector2 m = MidpointFromCentre(t0, t1);
  // With u at 0.01, a midpoint 100 pixels further right moves the camera 1 unit left, so the world
  // follows the fingers.
  t->SetWorldPosition({initialSceenMidPoint.x - u * m.x, initialSceenMidPoint.y - u * m.y, 0});

  if (cam->orthographic) {
    // The floor keeps the view from shrinking to nothing or turning over.
    cam->halfHeight = std::max(cam->halfHeight + deltaMagnitude * orthoZoomSpeed, 0.1f);
  } else {
    cam->fieldOfView =
        std::clamp(cam->fieldOfView + deltaMagnitude * perspectiveZoomSpeed, 0.1f, 179.9f);
  }
}

}  // namespace game
