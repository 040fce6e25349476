// The end panels read what the end-of-game step stored; they keep nothing of their own.
#include "game/GameEndTableBase.h"

#include "engine/SceneObject.h"
#include "game/PanelSound.h"
#include "game/persistence/EncryptedPrefs.h"

namespace game {

void GameEndTableBase::OnEnable() {
  if (_scoreText) _scoreText->text = EncryptedPrefs::GetString("LastScoreTable");
  if (_timeText) _timeText->text = EncryptedPrefs::GetString("LastTimeTable");
}

void GameEndTableBase::OnButtonCancel() {
  PlayClick(_audioButtonSource);
  object()->SetActive(false);
}

}  // namespace game
