// The controller's frame dispatcher, the reset that begins a game, its small scene switches and
// the button handlers.
#include "game/GameManager.h"

#include "BaseService/Utils/Culture.h"
#include "engine/Current.h"
#include "engine/Input.h"
#include "engine/Log.h"

namespace game {

namespace {
// Every panel closes itself by deactivating its object, so its own flag is what counts.
bool IsOpen(const engine::Ref<engine::SceneObject>& panel) {
  return panel && panel->IsActiveSelf();
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool state) {
  if (object) object->SetActive(state);
}
}  // namespace

void GameManager::OnCreate() { LoadConfiguration(); }

void GameManager::OnStart() { SetUpMainScreen(); }

void GameManager::OnFrame() {
  ShowUploadError();
  if (IsOpen(_highScoresTableObject) || IsOpen(_settinsTableObject) ||
      IsOpen(_gameEndTableRecordObject) || IsOpen(_gameEndTableStatusObject))
    return;
  Zoom();
  if (_zoomToGame || _zoomToMain) return;
  if (_gameIsPrepared) {
    if (_gameIsStarted && _timeObject) {
      const double seconds = engine::WallClock::Now().SecondsSince(_startGameTime);
      _timeObject->text = "Time: " + BaseService::Utils::Culture::FormatPattern(seconds, 2) + " s";
    }
    ProcessTouches();
    return;
  }
  // Main screen: a tap on the title band starts a game. Presses that went to a button never
  // arrive here, the UI takes them first.
  if (engine::Input::PrimaryPressed() && _maincamera) {
    const engine::Vector3 world = _maincamera->ScreenToWorld(engine::Input::PointerPosition());
    if (world.x > -3 && world.x < 3 && world.y > 5 && world.y < 7) {
      _gameIsPrepared = true;
      PrepareGame();
    }
  }
}

void GameManager::PrepareGame() {
  _scoreStat = 0;
  if (_milkStatusObject) _milkStatusObject->text = "0%";
  if (_timeObject) _timeObject->text = "Time: 0 s";
  _lastUdderName.clear();
  _actualUdderName.clear();
  ClearTouchedObj();
  PrepareZoom();
  SetMilkBucketObjectPosition(_startPositionMilk);
  _zoomToGame = true;
}

void GameManager::ClearTouchedObj() {
  for (auto& slot : touchedObj) slot.Reset();
}

engine::SceneObject* GameManager::TouchedObject(int fingerId) const {
  if (fingerId < 0 || fingerId >= kFingerSlots) return nullptr;
  return touchedObj[static_cast<size_t>(fingerId)].get();
}

void GameManager::SetMilkBucketObjectPosition(float pointY) {
  if (!_milkBucketObject) return;
  engine::Transform* t = _milkBucketObject->transform();
  const engine::Vector3 p = t->WorldPosition();
  t->SetWorldPosition({p.x, pointY, p.z});
}

void GameManager::SetGameScreenObjects(bool state) {
  if (_milkStatusObject) _milkStatusObject->object()->SetActive(state);
  if (_timeObject) _timeObject->object()->SetActive(state);
  SetActive(_buttonBackObject, state);
  SetActive(_cowboyObject, !state);
  SetActive(_fenceObject, !state);
  for (engine::Text* text : {_lastScoreStatusObject.get(), _bestScoreStatusObject.get()}) {
    if (!text) continue;
    text->SetEnabled(!state);
    // The main-screen texts sit on a backing of their own, which goes and comes with them.
    if (auto* backing = text->object()->GetComponent<engine::Image>()) backing->SetEnabled(!state);
  }
}

void GameManager::SetHandIcon(bool state) {
  SetActive(_handIcon, state);
  SetActive(_handCircleIcon, state);
}

// --- Buttons ---------------------------------------------------------------------------------

void GameManager::OnButtonPlayAgain() {
  SetActive(_gameEndTableRecordObject, false);
  SetActive(_gameEndTableStatusObject, false);
  _gameIsPrepared = true;
  PrepareGame();
}

void GameManager::OnButtonSettings() {
  PlayButtonSound();
  ReleaseHeldUdder();  // touches stand still under a panel: a finger lifted there is never seen
  SetActive(_settinsTableObject, true);
}

void GameManager::OnHighScore() {
  PlayButtonSound();
  ReleaseHeldUdder();
  SetActive(_highScoresTableObject, true);
}

void GameManager::OnButtonOK() { PlayButtonSound(); }

void GameManager::OnButtonBackToMainScreen() {
  _backToMainScreen = true;
  PlayButtonSound();
  ReleaseHeldUdder();
  SetHandIcon(false);
  SetMilkBucketObjectPosition(_endPositionMilk);
  SetGameScreenObjects(false);
  PrepareZoom();
  _gameIsStarted = false;
  _zoomToMain = true;
}

}  // namespace game
