// Milking: touches on the udders become strokes. A stroke stretches its udder and lets milk flow
// while the finger reaches new low points; when the finger lifts, the stroke's length (clamped
// between the udder's lower limit and the starting height) fills the bucket. One udder at a
// time, never the same one twice in a row.
//
// The scene lies below the origin, so a finger moving down makes |y| grow; every length here is
// |a| - |y0|. All arithmetic is single precision.
#include <cmath>

#include "BaseService/Utils/Culture.h"
#include "engine/Collider.h"
#include "engine/Current.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "game/GameManager.h"

namespace game {

namespace {

struct UdderConstants {
  float offset = 0;  // lower limit below the reference height
  float factor = 0;  // stretch per world unit of stroke
  bool known = false;
};

UdderConstants LookUpUdder(const std::string& name) {
  // The factors are 0.7 / offset, kept as the tuned single-precision values the feel was set with
  // (the last one is a hair above what 0.7f / 2.058f gives).
  if (name == "Udder1") return {1.876f, 0.37313432f, true};
  if (name == "Udder2") return {2.177f, 0.3215434f, true};
  if (name == "Udder3") return {1.827f, 0.38314176f, true};
  if (name == "Udder4") return {2.058f, 0.34013605f, true};
  return {};
}

constexpr float kUdderScaleX = 0.35f;
constexpr float kUdderRestScaleY = 0.4f;
constexpr float kStretchThreshold = 0.3f;
constexpr float kBucketRisePerPercent = 0.004f;

bool Finished(engine::FingerPhase phase) {
  return phase == engine::FingerPhase::Up || phase == engine::FingerPhase::Cancelled;
}

}  // namespace

void GameManager::SetMilk(engine::SceneObject* gameObject, bool state) {
  if (gameObject)
    if (auto* line = gameObject->GetComponent<engine::Line>()) line->SetEnabled(state);
  PlayMilkSound(state);
}

void GameManager::ProcessTouches() {
  if (engine::Input::TouchCount() == 0 || !_maincamera) return;
  // The list is this frame's; it cannot change while we walk it.
  const std::vector<engine::Touch> touches = engine::Input::Touches();
  const engine::Vector3 forward = _maincamera->Forward();
  for (int i = 0; i < engine::Input::TouchCount() && i < static_cast<int>(touches.size()); ++i) {
    const engine::Touch& touch = touches[static_cast<size_t>(i)];
    // Only ten fingers have a slot; an eleventh finger simply does not milk.
    if (touch.fingerId < 0 || touch.fingerId >= kFingerSlots) continue;
    const size_t n = static_cast<size_t>(touch.fingerId);

    const engine::Vector3 world =
        _maincamera->ScreenToWorld({touch.position.x, touch.position.y, 0});
    const float y = world.y;
    // The camera looks along depth, so the direction is zero: the collider containing the point.
    const engine::PointHit hit =
        engine::Physics::PointQuery({world.x, world.y}, {forward.x, forward.y});

    if (hit && touch.phase == engine::FingerPhase::Down) {
      engine::SceneObject* udder = hit.object();
      if (udder && udder->name != _lastUdderName && _actualUdderName.empty()) {
        if (!_gameIsStarted) {
          _startGameTime = engine::WallClock::Now();
          _gameIsStarted = true;
        }
        SetHandIcon(false);
        touchedObj[n] = udder;
        touchedPosWorldY[n] = y;
        _actualUdderName = udder->name;
        _lastPositionY = y;
      }
    }

    engine::SceneObject* udder = touchedObj[n].get();
    if (!udder) continue;

    const UdderConstants k = LookUpUdder(udder->name);
    const float lowerLimit = k.known ? _startUdderPositionY - k.offset : 0.0f;
    const float y0 = touchedPosWorldY[n];
    float a = y;
    if (a > y0) {
      SetMilk(udder, false);
      a = y0;
    }
    if (a < lowerLimit) {
      SetMilk(udder, false);
      a = lowerLimit;
    }

    const float stretch = k.factor * (std::fabs(a) - std::fabs(y0));
    const float h = stretch > kStretchThreshold ? kUdderRestScaleY + kStretchThreshold
                                                : stretch + kUdderRestScaleY;
    udder->transform()->localScale = {kUdderScaleX, h, 1};

    if (a < _lastPositionY) {
      SetMilk(udder, true);
      _lastPositionY = a;
    } else {
      SetMilk(udder, false);
    }

    if (!Finished(touch.phase)) continue;

    const float length = std::fabs(a) - std::fabs(y0);
    if (a < y0) _scoreStat = _scoreStat + length * (100.0f / _maxMilk);
    engine::Log::Info("stroke length " + BaseService::Utils::Culture::FormatGeneralFloat(length));
    udder->transform()->localScale = {kUdderScaleX, kUdderRestScaleY, 1};
    SetMilk(udder, false);
    SetMilkBucketObjectPosition(_startPositionMilk + _scoreStat * kBucketRisePerPercent);
    _lastUdderName = _actualUdderName;
    _actualUdderName.clear();
    engine::Log::Info("scoreStat " + BaseService::Utils::Culture::FormatGeneralFloat(_scoreStat));

    if (_scoreStat > 100) {
      // The slot keeps its udder until the next game clears every slot.
      EndGame();
      return;
    }
    if (_milkStatusObject)
      _milkStatusObject->text = BaseService::Utils::Culture::FormatPattern(_scoreStat, 2) + "%";
    touchedObj[n].Reset();
  }
}

void GameManager::ReleaseHeldUdder() {
  if (_actualUdderName.empty()) return;
  for (auto& slot : touchedObj) {
    engine::SceneObject* udder = slot.get();
    if (!udder || udder->name != _actualUdderName) continue;
    udder->transform()->localScale = {kUdderScaleX, kUdderRestScaleY, 1};
    SetMilk(udder, false);
    slot.Reset();
  }
  _actualUdderName.clear();
}

void GameManager::EndGame() {
  _endGameTime = engine::WallClock::Now();
  SendScoreOnServer();
  if (_milkStatusObject) _milkStatusObject->text = "100%";
  PrepareZoom();
  SetMilkBucketObjectPosition(_endPositionMilk);
  _gameIsStarted = false;
  _zoomToMain = true;
}

}  // namespace game
