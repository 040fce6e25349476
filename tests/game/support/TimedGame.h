// Plays whole games of an exact length in a SceneRun: strokes alternate over the udders and the
// stroke that passes 100 % is held until the wall clock reaches the chosen length, so the game's
// time is known to the 100 ns tick. Also the test environment the game scene needs before its
// controller loads a configuration of its own: a store in a temporary folder, test secrets, and
// a configuration with a nickname, a product and pages of ten.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Culture.h"
#include "engine/Dispatcher.h"
#include "engine/Paths.h"
#include "engine/Popup.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "tests/game/GameSceneRun.h"
#include "tests/support/TempDir.h"

namespace gametest {

/// A fresh store and configuration for one test; undone when it goes.
class GameEnvironment {
 public:
  GameEnvironment() {
    engine::Paths::SetDataDir(m_dir.path());
    engine::PreferenceStore::Open(m_dir / "prefs.sqlite3");
    game::EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
    auto config = std::make_unique<BaseService::Configuration::Config>(
        BaseService::Configuration::Config::Defaults());
    config->GameInfo.Nickname = "Milkmaid";
    config->GameInfo.Pid = "pid-7";
    config->GameInfo.MaxHighScores = 10;
    config->GameInfo.GlobalSound = true;
    BaseService::Configuration::AppConfig::SetCurrentConfig(std::move(config));
    engine::MessagePopup::Clear();
  }
  ~GameEnvironment() {
    engine::BackgroundWork::WaitAll(std::chrono::seconds(10));
    engine::MessagePopup::Clear();
    engine::PreferenceStore::Close();
    engine::Paths::SetDataDir({});
    game::EncryptedPrefs::ResetToConfigured();
    BaseService::Configuration::AppConfig::ResetForTesting();
  }
  GameEnvironment(const GameEnvironment&) = delete;
  GameEnvironment& operator=(const GameEnvironment&) = delete;
  /// The data folder.
  const std::filesystem::path& dir() const { return m_dir.path(); }

 private:
  pailtap::test::TempDir m_dir{"game-end"};
};

/// Milk a finished stroke adds, computed exactly as the game does.
inline float StrokeAdds(int udder, float y0, float y) {
  const float offsets[] = {1.876f, 2.177f, 1.827f, 2.058f};
  const float lower = -3.25f - offsets[udder - 1];
  float a = y > y0 ? y0 : y;
  if (a < lower) a = lower;
  return a < y0 ? (std::fabs(a) - std::fabs(y0)) * (100.0f / 300.0f) : 0.0f;
}

/// From the main screen: taps the title band, glides in and plays until the milk runs over,
/// ending `seconds` after the first stroke's touch-down (a whole number of frames). Returns
/// with the camera starting its glide back.
inline void PlayTimedGame(SceneRun& run, double seconds) {
  run.StartGame();
  const auto frames = static_cast<int64_t>(std::llround(seconds / kStep));
  int64_t firstDown = -1;
  int udder = 1;
  for (int stroke = 0; stroke < 400; ++stroke) {
    const float x = run.udder(udder)->transform()->WorldPosition().x;
    const engine::Vector2 down = run.ToScreen({x, -3.45f, 0});
    const engine::Vector2 low = run.ToScreen({x, -5.9f, 0});
    const bool last =
        run.gm().ScoreStat() + StrokeAdds(udder, run.ToWorld(down).y, run.ToWorld(low).y) > 100;
    run.Down(0, down);
    run.Frame();
    if (firstDown < 0) firstDown = run.runtime().frameCount();
    run.Move(0, run.ToScreen({x, -4.7f, 0}));
    run.Frame();
    run.Move(0, low);
    run.Frame();
    // The finger rests at the bottom until the chosen moment.
    if (last) {
      ASSERT_LE(run.runtime().frameCount(), firstDown + frames - 1) << "the game is too short";
      while (run.runtime().frameCount() < firstDown + frames - 1) run.Frame();
    }
    run.Up(0, low);
    run.Frame();
    if (last) break;
    udder = udder % 4 + 1;
  }
  ASSERT_TRUE(run.gm().ZoomingToMain());
  ASSERT_EQ(run.gm().EndGameTime().SecondsSince(run.gm().StartGameTime()), seconds);
}

/// Runs until the glide back has arrived.
inline void GlideBack(SceneRun& run) {
  ASSERT_TRUE(run.FrameUntil([&] { return !run.gm().ZoomingToMain(); }, 400));
}

}  // namespace gametest
