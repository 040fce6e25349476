// Pinch arithmetic in screen pixels; one pixel is `u` world units at the current zoom.
#include "game/PinchZoom1.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Runtime.h"

namespace game {

namespace {
// The fingers' midpoint relative to the screen centre; the centre is taken in whole pixels.
engine::Vector2 MidpointFromCentre(const engine::Touch& t0, const engine::Touch& t1) {
  const int halfW = engine::Screen::width() / 2, halfH = engine::Screen::height() / 2;
  return {(t1.position.x + t0.position.x) * 0.5f - static_cast<float>(halfW),
          (t1.position.y + t0.position.y) * 0.5f - static_cast<float>(halfH)};
}
}  // namespace

void PinchZoom1::Update() {
  if (engine::Input::touchCount() != 2) return;
  engine::Camera* cam = gameObject()->GetComponent<engine::Camera>();
  if (!cam) return;
  const engine::Touch t0 = engine::Input::GetTouch(0);
  const engine::Touch t1 = engine::Input::GetTouch(1);

  const engine::Vector2 prev0 = t0.position - t0.deltaPosition;
  const engine::Vector2 prev1 = t1.position - t1.deltaPosition;
  const float prevDistance = (prev0 - prev1).Magnitude();
  const float distance = (t0.position - t1.position).Magnitude();
  const float deltaMagnitude = prevDistance - distance;

  const float u = cam->orthographicSize / (static_cast<float>(engine::Screen::height()) * 0.5f);
  engine::Transform* t = transform();
  const engine::Vector3 c = t->position();

  if (t0.phase == engine::TouchPhase::Began || t1.phase == engine::TouchPhase::Began) {
    initialMidpoint = MidpointFromCentre(t0, t1);
    initialSceenMidPoint = {c.x + u * initialMidpoint.x, c.y + u * initialMidpoint.y};
  }
  const engine::Vector2 m = MidpointFromCentre(t0, t1);
  t->set_position({initialSceenMidPoint.x - u * m.x, initialSceenMidPoint.y - u * m.y, 0});

  if (cam->orthographic) {
    cam->orthographicSize = std::max(cam->orthographicSize + deltaMagnitude * orthoZoomSpeed, 0.1f);
  } else {
    cam->fieldOfView =
        std::clamp(cam->fieldOfView + deltaMagnitude * perspectiveZoomSpeed, 0.1f, 179.9f);
  }
}

}  // namespace game
