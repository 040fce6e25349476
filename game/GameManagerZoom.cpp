// The camera glide between the farm and the cow. A glide always runs between the two fixed
// framings and is timed from its start on the frame clock, so a glide paused by a panel jumps to
// where it would have been. Its end is decided by the position alone: the half-height changes
// at 10 units a second and, with a fast glide, simply keeps the value of the arrival frame.
#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace game {

void GameManager::PrepareZoom() {
  _startMoveTime = engine::FrameClock::Now();
  _journeyLength = engine::Vector3::Distance(_startPosition, _gamePosition);
}

void GameManager::AnnounceGlideEnd(bool toGame) {
  if (!_maincamera) return;
  // Told where the glide ends, the renderer draws the way there from pictures made once. A fast
  // glide arrives before the half-height is done and keeps the one it has at that moment.
  const float arrival = _speed > 0 ? _journeyLength / _speed : 0.0f;
  const float sizeT = arrival * 10.0f / (_startSize - _endSize);
  _maincamera->glideEnd = engine::Camera::Framing{
      toGame ? _gamePosition : _startPosition, toGame ? engine::Lerp(_startSize, _endSize, sizeT)
                                                      : engine::Lerp(_endSize, _startSize, sizeT)};
}

void GameManager::Zoom() {
  if (!_zoomToGame && !_zoomToMain) return;
  if (!_maincamera) return;
  AnnounceGlideEnd(_zoomToGame);
  engine::Transform* cam = _maincamera->transform();
  const float elapsed = engine::FrameClock::Now() - _startMoveTime;
  const float sizeT = elapsed * 10.0f / (_startSize - _endSize);
  const float moveT = elapsed * _speed / _journeyLength;

  if (_zoomToGame) {
    _maincamera->halfHeight = engine::Lerp(_startSize, _endSize, sizeT);
    cam->SetWorldPosition(engine::Vector3::Lerp(_startPosition, _gamePosition, moveT));
    if (cam->WorldPosition() == _gamePosition) {
      _maincamera->glideEnd.reset();
      SetGameScreenObjects(true);
      SetHandIcon(true);
      _zoomToGame = false;
      ShowBanner();
      PlayCowSound();
    }
    return;
  }

  _maincamera->halfHeight = engine::Lerp(_endSize, _startSize, sizeT);
  cam->SetWorldPosition(engine::Vector3::Lerp(_gamePosition, _startPosition, moveT));
  if (cam->WorldPosition() == _startPosition) {
    _maincamera->glideEnd.reset();
    engine::Log::Info(std::string("is ") + (_gameIsPrepared ? "True" : "False"));
    SetGameScreenObjects(false);
    _zoomToMain = false;
    _gameIsPrepared = false;
    HideBanner();
    PlayCowSound();
    if (_titleMasterObject) _titleMasterObject->SetActive(_IsMaster);
    if (_backToMainScreen) {
      _backToMainScreen = false;
      return;
    }
    ChooseEndPanel();
  }
}

}  // namespace game
