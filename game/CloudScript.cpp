// Cloud drift. The view width is taken once, so a cloud born during the close-up crosses the sky
// of the close-up's width; nobody sees the sky then, and the next clouds use the wide view again.
#include "game/CloudScript.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace game {

void CloudScript::Start() {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) {
    engine::Debug::LogWarning("CloudScript: no main camera; the cloud stays where it is");
    return;
  }
  camWidth = cam->orthographicSize * cam->aspect();
  speed = engine::Random::Range(minSpeed, maxSpeed);
  engine::Transform* t = transform();
  const engine::Vector3 p = t->position();
  t->set_position({-camWidth - buffer, engine::Random::Range(minY, maxY), p.z});
}

void CloudScript::Update() {
  engine::Transform* t = transform();
  t->Translate({speed * engine::Time::deltaTime(), 0, 0});
  if (t->position().x - buffer > camWidth) engine::GameObject::Destroy(gameObject());
}

}  // namespace game
