// The controller's start-up and sounds, played through the scene as built for players: the
// configuration it hands over, the main screen on a first and a later start, the sound switch,
// and every sound observed through the engine's audio sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Configuration/Config.h"
#include "engine/Audio.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/UI.h"
#include "game/ConfigurationSource.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "support/HeadlessHarness.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using BaseService::Configuration::AppConfig;
using BaseService::Configuration::Config;
using gametest::SceneRun;

namespace {

std::string PackagedPid(bool isMaster) {
  const std::optional<std::string> text = ConfigurationText(isMaster);
  EXPECT_TRUE(text.has_value());
  return Config(std::string_view(text.value_or(""))).GameInfo.Pid.value_or("");
}

// The scene's four sources, in the order the scene adds them.
struct Sources {
  engine::AudioSource* music;
  engine::AudioSource* click;
  engine::AudioSource* milk;
  engine::AudioSource* cow;
};
Sources AudioOf(const SceneRun& run) {
  std::vector<engine::AudioSource*> all = run.Object("Audio")->GetComponents<engine::AudioSource>();
  EXPECT_EQ(all.size(), 4u);
  return {all.at(0), all.at(1), all.at(2), all.at(3)};
}

// --- Configuration -------------------------------------------------------------------------------

class GameManagerConfigurationTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AppConfig::ResetForTesting(); }
  void TearDown() override { AppConfig::ResetForTesting(); }
};

// The controller of each edition hands its own document over when its object wakes, before the
// settings store (started later, at the first frame) takes its first-run defaults from it.
TEST_P(GameManagerConfigurationTest, EditionsDocumentIsCurrentBeforeTheSettingsReadIt) {
  const bool isMaster = GetParam();
  SceneRun run("");
  engine::SceneObject* go = engine::SceneObject::Create("GameManager");
  go->SetActive(false);
  auto* gm = go->AddComponent<GameManager>();
  gm->_IsMaster = isMaster;
  engine::SceneObject* title = engine::SceneObject::Create("TitleMaster");
  title->SetActive(!isMaster);
  gm->_titleMasterObject = title;
  ASSERT_EQ(AppConfig::CurrentConfig(), nullptr);

  go->SetActive(true);
  ASSERT_NE(AppConfig::CurrentConfig(), nullptr) << "loaded when the object is created";
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, PackagedPid(isMaster));

  run.Frame();
  SettingsStorage* settings = SettingsStorage::_instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->Pid(), PackagedPid(isMaster)) << "first-run default from the document";
  EXPECT_EQ(settings->MaxHighScores(), 10);
  EXPECT_EQ(settings->IsMaster(), isMaster);
  EXPECT_EQ(title->IsActiveSelf(), isMaster);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, GameManagerConfigurationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Master" : "Normal"; });

// A package without its configuration still starts: a warning, then the document beside the
// program or, as here, the all-default model, so later readers do not read the file instead.
TEST_F(GameManagerConfigurationTest, MissingResourceWarnsAndStartsOnDefaults) {
  const std::string assets = engine::Resources::AssetsDir();
  pailtap::test::TempDir empty("no-assets");
  engine::Resources::SetAssetsDir(empty.path().string());
  SceneRun run("");
  engine::SceneObject* go = engine::SceneObject::Create("GameManager");
  go->SetActive(false);
  go->AddComponent<GameManager>();
  go->SetActive(true);
  engine::Resources::SetAssetsDir(assets);
  ASSERT_NE(AppConfig::CurrentConfig(), nullptr);
  EXPECT_FALSE(AppConfig::CurrentConfig()->GameInfo.Pid.has_value());
  EXPECT_TRUE(std::any_of(run.log.begin(), run.log.end(), [](const std::string& line) {
    return line.find("AppConfig is missing") != std::string::npos;
  }));
}

TEST(ConfigurationSourceTest, EachEditionReadsItsOwnPackagedDocument) {
  EXPECT_NE(PackagedPid(false), PackagedPid(true));
  EXPECT_FALSE(PackagedPid(false).empty());
}

// --- The main screen -----------------------------------------------------------------------------

engine::Text* TextOf(engine::Runtime& rt, std::string_view name) {
  for (auto& o : rt.objects())
    if (!o->IsDestroyed() && o->name == name) return o->GetComponent<engine::Text>();
  return nullptr;
}

// Two starts of the shipped program on one device: the first shows no best time and the scene's
// last-time text; the second shows what the first left in the store.
TEST(GameManagerStartupTest, MainScreenOnAFirstStartAndAfterAStoredBest) {
  RegisterGameScenes();
  pailtap::test::TempDir device("startup");
  engine::PreferenceStore::Close();  // the store opens in the device's folder
  {
    pailtap::test::HeadlessHarness h(
        {.scene = "GameScene", .width = 270, .height = 480, .dataDir = device.path()});
    ASSERT_TRUE(h.ok());
    h.RunUntil(2);
    EXPECT_EQ(TextOf(h.runtime(), "BestTimeText")->text, "Best time:\n");
    EXPECT_EQ(TextOf(h.runtime(), "LastTimeText")->text, "Last time:\n--");
    // What a finished game of 12.34 s leaves behind.
    EncryptedPrefs::SetFloat("HighScore1score", 1000 - 12.34f);
    EncryptedPrefs::SetString("LastTime", "Last time:\n12.34 s");
  }
  engine::PreferenceStore::Close();
  {
    pailtap::test::HeadlessHarness h(
        {.scene = "GameScene", .width = 270, .height = 480, .dataDir = device.path()});
    ASSERT_TRUE(h.ok());
    h.RunUntil(2);
    EXPECT_EQ(TextOf(h.runtime(), "BestTimeText")->text, "Best time:\n12.34 s");
    EXPECT_EQ(TextOf(h.runtime(), "LastTimeText")->text, "Last time:\n12.34 s");
  }
  engine::PreferenceStore::Close();
  engine::Paths::SetDataDir({});
}

TEST(GameManagerStartupTest, BestTimeIsTheMaximumScoreMinusTheBestRowsScore) {
  struct Case {
    float stored;
    const char* shown;
  };
  for (const Case& c : {Case{1000 - 12.34f, "Best time:\n12.34 s"},
                        Case{1000 - 7.0f, "Best time:\n7 s"}, Case{0, "Best time:\n1000 s"}}) {
    SCOPED_TRACE(c.shown);
    SceneRun run;
    EncryptedPrefs::SetFloat("HighScore1score", c.stored);
    run.Frame();
    EXPECT_EQ(run.Object("BestTimeText")->GetComponent<engine::Text>()->text, c.shown);
  }
}

// --- The sound switch and the music --------------------------------------------------------------

// A started game scene with the sound setting stored as given (none: a first start, where the
// packaged document's default, sound on, applies).
struct SoundRun {
  explicit SoundRun(std::optional<bool> soundOn) {
    if (soundOn) EncryptedPrefs::SetInt("GlobalSound", *soundOn ? 1 : 0);
    run.Frame();
    audio = AudioOf(run);
    toggle = run.Object("ButtonSound")->GetComponent<engine::Toggle>();
  }
  SceneRun run;
  Sources audio{};
  engine::Toggle* toggle = nullptr;
};

TEST(GameManagerSoundTest, StartShowsTheStoredSettingOnTheSwitchAndInTheMusic) {
  struct Case {
    std::optional<bool> stored;
    bool soundOn;
    const char* name;
  };
  for (const Case& c : {Case{std::nullopt, true, "first start"}, Case{true, true, "stored on"},
                        Case{false, false, "stored off"}}) {
    SCOPED_TRACE(c.name);
    SoundRun s(c.stored);
    EXPECT_EQ(s.toggle->IsOn(), !c.soundOn) << "on means muted";
    EXPECT_EQ(s.audio.music->IsPlaying(), c.soundOn);
    EXPECT_EQ(s.audio.click->PlayCount(), 0) << "setting the switch is not a click";
  }
}

TEST(GameManagerSoundTest, ClickIsSilentSwitchingOnAndHeardSwitchingOff) {
  SoundRun s(false);
  ASSERT_TRUE(s.toggle->IsOn());

  ASSERT_TRUE(s.run.Press(s.run.Object("ButtonSound")));
  EXPECT_FALSE(s.toggle->IsOn());
  EXPECT_EQ(s.audio.click->PlayCount(), 0) << "sound was still off when the click came";
  EXPECT_TRUE(SettingsStorage::_instance()->GlobalSound());
  EXPECT_EQ(EncryptedPrefs::GetInt("GlobalSound"), 1) << "the setting is stored";
  EXPECT_TRUE(s.audio.music->IsPlaying());

  ASSERT_TRUE(s.run.Press(s.run.Object("ButtonSound")));
  EXPECT_TRUE(s.toggle->IsOn());
  EXPECT_EQ(s.audio.click->PlayCount(), 1) << "sound was on when the click came";
  EXPECT_FALSE(SettingsStorage::_instance()->GlobalSound());
  EXPECT_EQ(EncryptedPrefs::GetInt("GlobalSound"), 0);
  EXPECT_FALSE(s.audio.music->IsPlaying());
}

// Settings, high scores, back and OK click; Play again does not; nothing clicks with sound off.
TEST(GameManagerSoundTest, ButtonsClickOnlyWhereTheyShouldAndOnlyWithSoundOn) {
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn ? "sound on" : "sound off");
    SoundRun s(soundOn);
    SceneRun& r = s.run;
    const int click = soundOn ? 1 : 0;
    auto press = [&](const char* path, int expectedClicks) {
      SCOPED_TRACE(path);
      const int before = s.audio.click->PlayCount();
      ASSERT_TRUE(r.Press(r.Path(path)));
      EXPECT_EQ(s.audio.click->PlayCount() - before, expectedClicks);
    };
    press("Canvas/ButtonSettings", click);
    r.Path("Canvas/SettingsPanel")->SetActive(false);
    press("Canvas/ButtonHighScores", click);
    r.Path("Canvas/HighScoresPanel")->SetActive(false);
    r.Path("Canvas/GameEndPanel")->SetActive(true);
    press("Canvas/GameEndPanel/Card/ButtonOK", click);
    r.Path("Canvas/GameEndPanel")->SetActive(true);
    press("Canvas/GameEndPanel/Card/ButtonPlayAgain", 0);
    ASSERT_TRUE(r.FrameUntil([&] { return !r.gm().ZoomingToGame(); }, 200));
    press("Canvas/ButtonBack", click);
  }
}

TEST(GameManagerSoundTest, CowSoundsAtTheEndOfEachGlideWithSoundOnOnly) {
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn ? "sound on" : "sound off");
    SoundRun s(soundOn);
    SceneRun& r = s.run;
    r.StartGame();
    EXPECT_EQ(s.audio.cow->PlayCount(), soundOn ? 1 : 0) << "arrival at the cow";
    ASSERT_TRUE(r.Press(r.Object("ButtonBack")));
    ASSERT_TRUE(r.FrameUntil([&] { return !r.gm().ZoomingToMain(); }, 200));
    EXPECT_EQ(s.audio.cow->PlayCount(), soundOn ? 2 : 0) << "arrival back at the farm";
  }
}

// --- The milk sound ------------------------------------------------------------------------------

bool StreamShows(engine::SceneObject* udder) {
  return udder->GetComponent<engine::Line>()->IsEnabled();
}

TEST(GameManagerSoundTest, WithSoundOffTheStreamShowsButTheMilkIsSilent) {
  SoundRun s(false);
  SceneRun& run = s.run;
  const Sources& audio = s.audio;
  run.StartGame();
  engine::SceneObject* udder = run.udder(2);
  const float x = udder->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.45f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -4.0f, 0}));
  run.Frame();
  EXPECT_TRUE(StreamShows(udder));
  EXPECT_FALSE(audio.milk->IsPlaying());
  EXPECT_EQ(audio.milk->PlayCount(), 0);
}

// The stream sound goes on while the finger keeps reaching lower, pauses when it holds still or
// lifts, and sounds again (from the clip's start) at the next new low point.
TEST(GameManagerSoundTest, MilkSoundPausesAndSoundsAgainWithTheStream) {
  SoundRun s(true);
  SceneRun& run = s.run;
  const Sources& audio = s.audio;
  run.StartGame();
  auto strokeOn = [&](int udderIndex, int playsBefore) {
    SCOPED_TRACE("Udder" + std::to_string(udderIndex));
    engine::SceneObject* udder = run.udder(udderIndex);
    const float x = udder->transform()->WorldPosition().x;
    run.Down(0, run.ToScreen({x, -3.45f, 0}));
    run.Frame();
    EXPECT_FALSE(audio.milk->IsPlaying()) << "no milk in the frame the stroke begins";
    for (float y : {-3.8f, -4.1f, -4.4f}) {
      run.Move(0, run.ToScreen({x, y, 0}));
      run.Frame();
      EXPECT_TRUE(StreamShows(udder));
      EXPECT_TRUE(audio.milk->IsPlaying());
    }
    EXPECT_EQ(audio.milk->PlayCount(), playsBefore + 1) << "one sound for a flowing stream";
    run.Frame();  // the finger holds still: no new low point
    EXPECT_FALSE(StreamShows(udder));
    EXPECT_FALSE(audio.milk->IsPlaying());
    run.Move(0, run.ToScreen({x, -4.7f, 0}));
    run.Frame();
    EXPECT_TRUE(audio.milk->IsPlaying());
    EXPECT_EQ(audio.milk->PlayCount(), playsBefore + 2);
    run.Up(0, run.ToScreen({x, -4.7f, 0}));
    run.Frame();
    EXPECT_FALSE(StreamShows(udder));
    EXPECT_FALSE(audio.milk->IsPlaying()) << "paused with the stroke";
  };
  strokeOn(2, 0);
  strokeOn(3, 2);
}

}  // namespace
