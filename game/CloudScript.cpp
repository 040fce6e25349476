// Cloud drift. The view width is taken once, so a cloud born during the close-up crosses the sky
// of the close-up's width; nobody sees the sky then, and the next clouds use the wide view again.
#include "game/CloudScript.h"

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace game {

void CloudScript::OnStart() {
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) {
    engine::Log::Warning("CloudScript: no main camera; the cloud stays where it is");
    return;
  }
  camWidth = cam->halfHeight * cam->Aspect();
  speed = engine::Random::Range(minSpeed, maxSpeed);
  engine::Transform* t = transform();
  const engine::Vector3 p = t->WorldPosition();
  t->SetWorldPosition({-camWidth - buffer, engine::Random::Range(minY, maxY), p.z});
}

void CloudScript::OnFrame() {
  engine::Transform* t = transform();
  t->Translate({speed * engine::FrameClock::Delta(), 0, 0});
  if (t->WorldPosition().x - buffer > camWidth) engine::SceneObject::Destroy(object());
}

}  // namespace game
