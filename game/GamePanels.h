// The four panels the controller opens: high scores, settings and the two end-of-game panels.
#pragma once
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "game/GameManager.h"

namespace game {

/// The panels' root objects, closed.
struct GamePanels {
  engine::SceneObject* highScores = nullptr;
  engine::SceneObject* settings = nullptr;
  engine::SceneObject* record = nullptr;
  engine::SceneObject* status = nullptr;
};

/// Builds the panels under the canvas `ui`; `click` is the button sound they share.
GamePanels BuildGamePanels(engine::Transform* ui, const engine::Ref<GameManager>& manager,
                           engine::AudioSource* click);

}  // namespace game
