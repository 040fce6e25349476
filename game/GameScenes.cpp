// Scene registration. The application opens the intro; its end (or failure) loads the farm.
#include "game/GameScenes.h"

#include "engine/Current.h"
#include "engine/SceneLoader.h"

namespace game {

void RegisterGameScenes() {
  engine::Scenes::Register("IntroScene", BuildIntroScene);
  engine::Scenes::Register("LoadingScene", BuildLoadingScene);
  engine::Scenes::Register("GameScene", BuildGameScene);
}

}  // namespace game
