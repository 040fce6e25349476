// The loading screen: the logo over the farm's sky, a milk-white progress bar and its text.
#include "engine/Camera.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "game/FixedCamera.h"
#include "game/GameScenes.h"
#include "game/LoadingBarScript.h"

namespace game {

// Assembles the loading screen in one call: a main camera, a canvas with logo, bar and label, and
// a loader object whose script does the work. The script gets its text and slider here, before its
// first frame, when it starts the load and begins writing to both.
void BuildLoadingScene() {
  engine::SceneObject* cameraObject = engine::SceneObject::Create("Main Camera");
  cameraObject->transform()->localPosition = {0, 0, -10};
  auto* cam = cameraObject->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->backgroundColor = engine::Color::FromRgba8(0x3F, 0xA9, 0xEE);
  cameraObject->AddComponent<FixedCamera>();

  engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
  canvasObject->AddComponent<engine::Canvas>();
  engine::Transform* ui = canvasObject->transform();

  // Both anchors share one point, so the anchors span nothing and extraSize is the whole size;
  // positions are offsets from that point, with positive y upwards.
  auto rect = [](engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size) {
    engine::RectLayout r;
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = position;
    r.extraSize = size;
    return r;
  };

  engine::SceneObject* logo = engine::SceneObject::Create("Logo", ui);
  logo->transform()->rect = rect({0.5f, 0.5f}, {0, 320}, {880, 350});
  auto* logoImage = logo->AddComponent<engine::Image>();
  logoImage->picture = {"scenes/game/title.svg", 100, {0.5f, 0.5f}};
  logoImage->keepAspect = true;

  engine::SceneObject* bar = engine::SceneObject::Create("LoadingBar", ui);
  bar->transform()->rect = rect({0.5f, 0.5f}, {0, -120}, {760, 70});
  auto* slider = bar->AddComponent<engine::Slider>();
  slider->backgroundColor = engine::Color::FromRgba8(0x3B, 0x2A, 0x20, 0xC0);
  slider->fillColor = engine::Color::FromRgba8(0xFF, 0xFB, 0xEE);

  engine::SceneObject* label = engine::SceneObject::Create("LoadingText", ui);
  label->transform()->rect = rect({0.5f, 0.5f}, {0, -230}, {760, 100});
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = 56;
  text->bold = true;
  text->outline = engine::Color::FromRgba8(0x3B, 0x2A, 0x20, 0xB0);

  // The script sits apart from the bar because it switches the bar's object off in OnStart and on
  // again in its first OnFrame.
  engine::SceneObject* loader = engine::SceneObject::Create("Loader");
  auto* script = loader->AddComponent<LoadingBarScript>();
  // Repeats the script's own default, so changing the default alone does not redirect this screen.
  script->LoadingSceneName = "GameScene";
  script->loadingText = text;
  script->sliderBar = slider;
}

}  // namespace game
