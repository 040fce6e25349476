// The game as the shipped program runs it headless: the real host with its renderer, input script
// and UI pass, a scripted round from the start tap to the glide back.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Camera.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "support/HeadlessHarness.h"

using namespace game;  // the game components under test

namespace {

GameManager* Manager(engine::Runtime& rt) {
  for (auto& o : rt.objects())
    if (auto* g = o->GetComponent<GameManager>()) return g;
  return nullptr;
}

int Count(const std::vector<std::string>& log, std::string_view prefix) {
  return static_cast<int>(std::count_if(
      log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(HeadlessGameTest, ScriptedRoundFromTheStartTapToTheGlideBack) {
  RegisterGameScenes();
  // Small screen: the round is about what happens, the pictures have their own tests.
  pailtap::test::HeadlessHarness h({.scene = "GameScene", .width = 270, .height = 480});
  ASSERT_TRUE(h.ok());
  h.Script(
      "5 click world 0 6\n"
      // The glide takes 65 frames; then two full strokes on two udders.
      "80 down 0 world -0.23 -3.45\n"
      "81 move 0 world -0.23 -4.5\n"
      "82 move 0 world -0.23 -5.6\n"
      "83 up 0 world -0.23 -5.6\n"
      "86 down 0 world 0.27 -3.45\n"
      "87 move 0 world 0.27 -4.7\n"
      "88 up 0 world 0.27 -5.9\n"
      // The same udder again starts nothing.
      "91 down 0 world 0.27 -3.45\n"
      "92 up 0 world 0.27 -5.9\n"
      "100 press Canvas/ButtonBack\n");
  h.RunUntil(79);
  GameManager* gm = Manager(h.runtime());
  ASSERT_NE(gm, nullptr);
  EXPECT_TRUE(gm->GameIsPrepared());
  EXPECT_FALSE(gm->ZoomingToGame()) << "arrived at the cow";
  EXPECT_EQ(engine::Camera::Main()->transform()->WorldPosition(), GameManager::kGamePosition);

  h.RunUntil(95);
  EXPECT_TRUE(gm->GameIsStarted());
  EXPECT_EQ(gm->LastUdderName(), "Udder2");
  EXPECT_EQ(Count(h.log(), "scoreStat "), 2) << "two strokes counted, the repeat refused";
  // (5.126 - 3.45) / 3 + (5.427 - 3.45) / 3, give or take a pixel.
  EXPECT_NEAR(gm->ScoreStat(), 1.2177f, 0.01f);

  h.RunUntil(200);
  EXPECT_FALSE(gm->GameIsPrepared());
  EXPECT_FALSE(gm->ZoomingToMain());
  EXPECT_FALSE(gm->GameIsStarted());
  EXPECT_EQ(engine::Camera::Main()->transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_EQ(Count(h.log(), "is True"), 1);
  // The main screen is drawn again: sky blue at the top of the picture.
  const engine::PixelImage shot = h.Screenshot();
  ASSERT_EQ(shot.width, 270);
  const auto sky = shot.At(135, 10);
  EXPECT_GT(sky[2], 150);
  EXPECT_GT(sky[2], sky[0] + 30);
}

}  // namespace
