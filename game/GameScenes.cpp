// Scene registration. The application opens the intro; its end (or failure) loads the farm.
#include "game/GameScenes.h"

#include "engine/SceneManager.h"

namespace game {

void RegisterGameScenes() {
  engine::SceneManager::Register("IntroScene", BuildIntroScene);
  engine::SceneManager::Register("LoadingScene", BuildLoadingScene);
  engine::SceneManager::Register("GameScene", BuildGameScene);
}

}  // namespace game
