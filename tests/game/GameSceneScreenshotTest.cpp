// Pictures of the farm as the player sees it, written under the build's screenshots folder, with
// checks on the pixels that matter: bars black, the sky and the meadow where they belong, the
// stretched teat and its milk stream drawn in the close-up.
#include <gtest/gtest.h>

#include "engine/Rendering.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using gametest::SceneRun;

namespace {

bool IsBlack(std::array<uint8_t, 4> p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }
bool IsBluish(std::array<uint8_t, 4> p) { return p[2] > 150 && p[2] > p[0] + 30; }
bool IsGreenish(std::array<uint8_t, 4> p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; }

TEST(GameSceneScreenshotTest, MainScreenShowsTheFarmUnderTheTitle) {
  SceneRun run("GameScene", 1080, 1920, true);
  run.Frame(60 * 24);  // let the clouds drift in
  ASSERT_TRUE(run.Screenshot("main_screen_1080x1920.png"));
  const engine::PixelImage img = run.renderer()->ReadPixels();
  EXPECT_TRUE(IsBluish(img.At(540, 60))) << "sky at the top";
  EXPECT_TRUE(IsGreenish(img.At(60, 1880))) << "meadow at the bottom";
}

TEST(GameSceneScreenshotTest, CloseUpShowsAStretchedTeatAndMilkFlowing) {
  SceneRun run("GameScene", 1080, 1920, true);
  run.Frame();
  run.StartGame();
  engine::SceneObject* udder = run.udder(2);
  const float x = udder->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.45f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -3.9f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -4.2f, 0}));
  run.Frame();
  auto* line = udder->GetComponent<engine::Line>();
  ASSERT_TRUE(line->IsEnabled());
  const float sy = udder->transform()->localScale.y;
  EXPECT_GT(sy, 0.6f);
  // The stream runs from inside the stretched teat's tip down onto the milk in the pail.
  ASSERT_GE(line->positions.size(), 2u);
  EXPECT_NEAR(line->positions.front().x, x, 1e-4f);
  EXPECT_NEAR(line->positions.front().y, -3.25f - 2.3f * sy, 1e-4f);
  EXPECT_NEAR(line->positions.back().y, run.Object("Milk")->transform()->WorldPosition().y + 0.04f,
              1e-4f);
  ASSERT_TRUE(run.Screenshot("close_up_milking_1080x1920.png"));
  EXPECT_GE(run.renderer()->stats().lines, 1);
}

TEST(GameSceneScreenshotTest, TallScreenGetsBlackBarsAboveAndBelow) {
  SceneRun run("GameScene", 1080, 2340, true);
  run.Frame(2);
  ASSERT_TRUE(run.Screenshot("letterbox_1080x2340.png"));
  const engine::PixelImage img = run.renderer()->ReadPixels();
  // The viewport is 1080 x 1920 in the middle: 210 pixels of bar above and below.
  EXPECT_TRUE(IsBlack(img.At(540, 100)));
  EXPECT_TRUE(IsBlack(img.At(540, 2340 - 100)));
  EXPECT_FALSE(IsBlack(img.At(540, 260)));
  EXPECT_FALSE(IsBlack(img.At(540, 2340 - 260)));
}

TEST(GameSceneScreenshotTest, PanelsOpenOverADimmedFarm) {
  SceneRun run("GameScene", 1080, 1920, true);
  run.Frame();
  ASSERT_TRUE(run.Press(run.Object("ButtonHighScores")));
  ASSERT_TRUE(run.Object("HighScoresPanel")->IsActiveSelf());
  ASSERT_TRUE(run.Screenshot("high_scores_panel_1080x1920.png"));
  const engine::PixelImage img = run.renderer()->ReadPixels();
  const auto card = img.At(540, 1000);
  EXPECT_GT(card[0], 200) << "the card is cream";
  EXPECT_GT(card[1], 180);
  const auto dimmed = img.At(540, 60);
  EXPECT_LT(dimmed[2], 150) << "the sky behind is dimmed";
}

}  // namespace
