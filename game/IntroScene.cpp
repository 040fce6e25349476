// The intro: the title clip on black. Its end, or any failure to play it, leads to the farm.
#include "engine/Camera.h"
#include "engine/SceneObject.h"
#include "engine/Video.h"
#include "game/GameScenes.h"
#include "game/VideoControler.h"

namespace game {

void BuildIntroScene() {
  engine::SceneObject* cameraObject = engine::SceneObject::Create("Main Camera");
  cameraObject->transform()->localPosition = {0, 0, -10};
  auto* cam = cameraObject->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->backgroundColor = engine::Color::Black();

  // The controller listens from the moment it is enabled, before the player starts in the
  // first frame; so it is attached, with its reference, while the object is still inactive.
  engine::SceneObject* intro = engine::SceneObject::Create("Intro");
  intro->SetActive(false);
  auto* player = intro->AddComponent<engine::VideoPlayer>();
  player->clip = "video/intro.mp4";
  player->playOnCreate = true;
  player->loop = false;
  auto* controller = intro->AddComponent<VideoControler>();
  controller->videoPlayer = player;
  intro->SetActive(true);
}

}  // namespace game
