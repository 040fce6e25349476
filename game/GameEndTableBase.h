// What the two end-of-game panels share: the last game's score and time, and the close button.
#pragma once
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/UI.h"

namespace game {

/// Shows "LastScoreTable" and "LastTimeTable" from the store each time the panel opens; never
/// writes to the store.
class GameEndTableBase : public engine::Component {
 public:
  /// The last game's score.
  engine::Ref<engine::Text> _scoreText;
  /// The last game's time.
  engine::Ref<engine::Text> _timeText;
  /// Click sound.
  engine::Ref<engine::AudioSource> _audioButtonSource;

  /// Fills both texts (absent keys read as "").
  void OnEnable() override;
  /// Click sound, then the panel closes.
  void OnButtonCancel();

 protected:
  GameEndTableBase() = default;
  GameEndTableBase(const GameEndTableBase&) = default;
};

}  // namespace game
