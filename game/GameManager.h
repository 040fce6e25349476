// The game scene's controller: main screen, camera glide, milking, glide back and end panels.
//
// [SECTION] Index
//  - GameManager.cpp         frame dispatcher, new game, small operations, button handlers
//  - GameManagerMilking.cpp  touches on the udders: strokes, stretch, milk flow, scoring
//  - GameManagerZoom.cpp     the camera glide between the farm and the cow
//  - GameManagerStartup.cpp  configuration, main-screen set-up, sound switch and sounds
//  - GameManagerResult.cpp   a finished game's result: local table, last result, upload, end panel
//  - GameManagerBanner.cpp   the monetization provider and the in-game banner
//
// The play cycle lives in a handful of flags:
//   Main screen   nothing set                      start tap in the title band → Zooming in
//   Zooming in    _gameIsPrepared, _zoomToGame     arrival → Ready
//   Ready         _gameIsPrepared                  first stroke → Playing; back → Zooming out
//   Playing       _gameIsPrepared, _gameIsStarted  milk above 100 % or back → Zooming out
//   Zooming out   _gameIsPrepared, _zoomToMain     arrival → Main screen, or an end panel
// While any of the four panels is open the dispatcher stands still.
#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Clocks.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace MonetizationManager {
class AppProvider;
}

namespace game {

/// The single controller component of "GameScene".
class GameManager : public engine::ComponentT<GameManager> {
 public:
  static constexpr const char* kTypeName = "GameManager";
  /// Finger ids that have a stroke slot (0 to 9); touches of other fingers are ignored.
  static constexpr int kFingerSlots = 10;

  // --- Scene references, set by the scene ---------------------------------------------------
  /// The hand hint that shows where to touch.
  engine::Ref<engine::SceneObject> _handIcon;
  /// The circle of the hand hint.
  engine::Ref<engine::SceneObject> _handCircleIcon;
  /// The milk level inside the bucket; only its height changes.
  engine::Ref<engine::SceneObject> _milkBucketObject;
  /// Decoration shown on the main screen only.
  engine::Ref<engine::SceneObject> _cowboyObject;
  /// Decoration shown on the main screen only.
  engine::Ref<engine::SceneObject> _fenceObject;
  /// The high-score panel.
  engine::Ref<engine::SceneObject> _highScoresTableObject;
  /// The settings panel.
  engine::Ref<engine::SceneObject> _settinsTableObject;
  /// The end-of-game panel for a new record.
  engine::Ref<engine::SceneObject> _gameEndTableRecordObject;
  /// The ordinary end-of-game panel.
  engine::Ref<engine::SceneObject> _gameEndTableStatusObject;
  /// Running time of the game.
  engine::Ref<engine::Text> _timeObject;
  /// Milk percentage.
  engine::Ref<engine::Text> _milkStatusObject;
  /// The back button, shown during a game.
  engine::Ref<engine::SceneObject> _buttonBackObject;
  /// Last time, main screen.
  engine::Ref<engine::Text> _lastScoreStatusObject;
  /// Best time, main screen.
  engine::Ref<engine::Text> _bestScoreStatusObject;
  /// Background music.
  engine::Ref<engine::AudioSource> _audioSource;
  /// Button click.
  engine::Ref<engine::AudioSource> _audioButtonSource;
  /// Milk stream.
  engine::Ref<engine::AudioSource> _audioMilkSource;
  /// Cow sound at the end of each camera glide.
  engine::Ref<engine::AudioSource> _audioCowSource;
  /// Sound switch; "on" means muted.
  engine::Ref<engine::Toggle> _soundButton;
  /// Title shown in the master edition only.
  engine::Ref<engine::SceneObject> _titleMasterObject;
  /// The orthographic main camera that the glide moves.
  engine::Ref<engine::Camera> _maincamera;

  // --- Edition and tuning settable in the scene ----------------------------------------------
  /// Master edition: other configuration resource, master title, no in-game banner.
  bool _IsMaster = false;
  /// Camera glide speed in world units per second.
  float _speed = 5;

  // --- Engine handlers -----------------------------------------------------------------------
  void OnCreate() override;
  void OnStart() override;
  /// The frame dispatcher.
  void OnFrame() override;

  // --- Controls ------------------------------------------------------------------------------
  /// Next game straight from an end panel.
  void OnButtonPlayAgain();
  /// Opens the settings panel.
  void OnButtonSettings();
  /// Opens the high-score panel.
  void OnHighScore();
  /// Acknowledges a panel; the click is its only effect.
  void OnButtonOK();
  /// Leaves the game: the camera glides back and no end panel follows.
  void OnButtonBackToMainScreen();
  /// The sound toggle.
  void OnButtonSound();

  // --- Operations ----------------------------------------------------------------------------
  /// Shows or hides the hand hint and its circle.
  void SetHandIcon(bool state);
  /// Switches between the game's objects (true) and the main screen's (false).
  void SetGameScreenObjects(bool state);
  /// Moves the milk level to height `pointY`, keeping its x and z.
  void SetMilkBucketObjectPosition(float pointY);
  /// Resets the play state for a new game and starts the glide into the cow.
  void PrepareGame();
  /// Empties every finger's stroke slot.
  void ClearTouchedObj();
  /// Switches the milk stream (line) of an udder on or off.
  void SetMilk(engine::SceneObject* gameObject, bool state);
  /// Starts a glide in either direction; the caller sets the direction flag.
  void PrepareZoom();
  /// Tells the main camera where the glide under way ends.
  void AnnounceGlideEnd(bool toGame);
  /// Advances the glide under way, if any.
  void Zoom();
  /// Records a finished game's result.
  void SendScoreOnServer();

  // --- Read-only view of the play state (tests, diagnostics) ---------------------------------
  /// Milk in the bucket, percent.
  float ScoreStat() const { return _scoreStat; }
  /// The camera glides towards the cow.
  bool ZoomingToGame() const { return _zoomToGame; }
  /// The camera glides back to the farm.
  bool ZoomingToMain() const { return _zoomToMain; }
  /// A game has been started and the main screen is not yet reached again.
  bool GameIsPrepared() const { return _gameIsPrepared; }
  /// The clock runs.
  bool GameIsStarted() const { return _gameIsStarted; }
  /// The glide back was asked for by the back button.
  bool BackToMainScreen() const { return _backToMainScreen; }
  /// Wall-clock time of the first stroke.
  engine::LocalDateTime StartGameTime() const { return _startGameTime; }
  /// Wall-clock time of the end of the game.
  engine::LocalDateTime EndGameTime() const { return _endGameTime; }
  /// Frame-clock time at which the current glide began.
  float StartMoveTime() const { return _startMoveTime; }
  /// Distance between the two camera framings.
  float JourneyLength() const { return _journeyLength; }
  /// The udder of the last finished stroke ("" at the start of a game).
  const std::string& LastUdderName() const { return _lastUdderName; }
  /// The udder being stroked now ("" between strokes).
  const std::string& ActualUdderName() const { return _actualUdderName; }
  /// Lowest height reached in the current stroke.
  float LastPositionY() const { return _lastPositionY; }
  /// The udder held by a finger's slot, or null.
  engine::SceneObject* TouchedObject(int fingerId) const;
  /// The monetization provider made at component start, or null before.
  MonetizationManager::AppProvider* appProvider() const { return _appProvider.get(); }

  // --- Fixed values, public for tests and the scene ------------------------------------------
  /// Camera position on the main screen.
  static constexpr engine::Vector3 kStartPosition{0, 0, -10};
  /// Camera position during a game.
  static constexpr engine::Vector3 kGamePosition{0.52f, -5.39f, -10};
  /// Camera half-height on the main screen.
  static constexpr float kStartSize = 10.41879f;
  /// Camera half-height during a game.
  static constexpr float kEndSize = 2.5f;
  /// Milk-level height of an empty bucket.
  static constexpr float kStartPositionMilk = -6.6f;
  /// Milk-level height on the main screen and at the end of a game.
  static constexpr float kEndPositionMilk = -6.2f;
  /// Reference height of the udders.
  static constexpr float kStartUdderPositionY = -3.25f;

 private:
  void ProcessTouches();
  // Ends the game after the stroke that took the milk above 100 %.
  void EndGame();

  // Steps that later work fills in; each stands exactly where it belongs in the cycle.
  void ShowUploadError();  // result-upload error dialog (end-of-game recording)
  void
  ChooseEndPanel();  // record or ordinary end panel after a finished game (end-of-game recording)
  void
  LoadConfiguration();  // packaged configuration handed to the app config (controller start-up)
  void
  SetUpMainScreen();  // last/best time, sound switch, music, master title (controller start-up)
  void PlayButtonSound();          // click (sound and banners)
  void PlayCowSound();             // cow at each glide's arrival (sound and banners)
  void PlayMilkSound(bool state);  // milk stream sound (sound and banners)
  void ShowBanner();               // in-game banner (sound and banners)
  void HideBanner();               // hide the in-game banner (sound and banners)
  void ActivateMonetize();         // monetization provider (sound and banners)
  void SetBestTime();              // best time on the main screen (sound and banners)

  // --- Letting go of a held teat -------------------------------------------------------------
  // Lets go of a teat still held when the game leaves the close-up (back) or a panel opens over
  // it: rest shape, no stream, no milk sound, no slot. The abandoned stroke adds nothing. (A game
  // that ends has no teat held: it ends only as its one stroke finishes.)
  void ReleaseHeldUdder();

  // Edition and tuning values fixed at their defaults.
  float _MaxScore = 1000;
  float _maxMilk = 300;
  engine::Vector3 _startPosition = kStartPosition;
  engine::Vector3 _gamePosition = kGamePosition;
  float _startSize = kStartSize;
  float _endSize = kEndSize;
  float _startPositionMilk = kStartPositionMilk;
  float _endPositionMilk = kEndPositionMilk;
  float _startUdderPositionY = kStartUdderPositionY;

  // Play state.
  float _scoreStat = 0;
  bool _zoomToGame = false;
  bool _zoomToMain = false;
  bool _gameIsPrepared = false;
  bool _gameIsStarted = false;
  bool _backToMainScreen = false;
  engine::LocalDateTime _startGameTime;
  engine::LocalDateTime _endGameTime;
  float _startMoveTime = 0;
  float _journeyLength = 0;

  // The ads layer for the running platform; shared so the component stays copyable (a template
  // copy has none until it starts).
  std::shared_ptr<MonetizationManager::AppProvider> _appProvider;

  // Stroke state, one slot per finger id.
  std::array<engine::Ref<engine::SceneObject>, kFingerSlots> touchedObj{};
  std::array<float, kFingerSlots> touchedPosWorldY{};
  std::string _lastUdderName;
  std::string _actualUdderName;
  float _lastPositionY = 0;

  // Result recording (GameManagerResult.cpp). A failed upload's message travels from its worker
  // to the frame dispatcher through this slot, under its mutex; the workers share the slot, not
  // the controller, so one that ends after the scene has gone writes where nobody reads.
  struct UploadErrorSlot {
    std::mutex mutex;
    bool _isException = false;
    std::string _textException;
  };
  std::shared_ptr<UploadErrorSlot> _uploadError = std::make_shared<UploadErrorSlot>();
};

}  // namespace game
