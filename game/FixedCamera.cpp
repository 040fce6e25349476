// Viewport fitting. The bars are cleared with the viewport set to the whole screen for a moment,
// then the fitted rectangle comes back before the camera draws into it.
#include "game/FixedCamera.h"

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace game {

void FixedCamera::OnStart() { Refit(); }

void FixedCamera::OnFrame() { Refit(); }

void FixedCamera::Refit() {
  const int width = engine::Screen::Width(), height = engine::Screen::Height();
  if (width == ScreenSizeX && height == ScreenSizeY) return;
  engine::Camera* cam = object()->GetComponent<engine::Camera>();
  if (!cam || height <= 0) return;
  const float a = (static_cast<float>(width) / static_cast<float>(height)) / 0.5625f;
  if (a < 1.0f)
    cam->rect = {0, (1.0f - a) / 2.0f, 1, a};
  else
    cam->rect = {(1.0f - 1.0f / a) / 2.0f, 0, 1.0f / a, 1};
  ScreenSizeX = width;
  ScreenSizeY = height;
}

void FixedCamera::OnBeforeCull() {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  const engine::Rect fitted = cam->rect;
  cam->rect = {0, 0, 1, 1};
  cam->Clear(true, true, engine::Color::Black());
  cam->rect = fitted;
}

}  // namespace game
