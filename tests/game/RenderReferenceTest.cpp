// The game's screens drawn by the renderer as it draws a running game (frame after frame, each
// reusing what the last one left), held against reference pictures drawn by the direct path
// (every layer drawn anew each frame). A fault in deciding what changed shows as a stale or
// missing piece of the picture; a fault in the faster copies shows as shifted or smeared pixels.
//
// Regenerating the references (after a screen's look changed on purpose, e.g. reworked panels):
//   PAILTAP_WRITE_REFERENCES=1 build/default/tests/game_tests --gtest_filter='RenderReferenceTest*'
// writes tests/game/reference/*.png with the direct path (PAILTAP_RENDER_DIRECT=1 is set for the
// run); look at the pictures, then commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/Rendering.h"
#include "support/ScopedEnv.h"
#include "tests/game/GameSceneRun.h"

using gametest::SceneRun;

namespace {

constexpr int kWidth = 540, kHeight = 960;
// A pixel differs when any channel is off by more than this; the scaled copies may round a
// texel differently at the edge of a redrawn area, nothing more.
constexpr int kChannelTolerance = 24;
// At most this share of the pixels may differ so (a piece drawn in the wrong place covers far
// more: a cloud, a teat or a panel's text is well over a percent of the screen).
constexpr double kMaxDifferingShare = 0.002;

std::filesystem::path ReferenceDir() {
  return std::filesystem::path(__FILE__).parent_path() / "reference";
}

bool Writing() {
  const char* v = std::getenv("PAILTAP_WRITE_REFERENCES");
  return v && *v && std::string(v) != "0";
}

struct Difference {
  int maxChannel = 0;         // largest difference of any channel
  double differingShare = 0;  // share of pixels off by more than the tolerance
};

Difference Compare(const engine::PixelImage& a, const engine::PixelImage& b) {
  Difference d;
  size_t differing = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    d.maxChannel = std::max(d.maxChannel, worst);
    if (worst > kChannelTolerance) ++differing;
  }
  d.differingShare = static_cast<double>(differing) / (static_cast<double>(a.rgba.size()) / 4.0);
  return d;
}

struct Screen {
  const char* name;
  std::function<void(SceneRun&)> reach;  // plays the frames up to the moment pictured
};

class RenderReferenceTest : public ::testing::TestWithParam<Screen> {};

TEST_P(RenderReferenceTest, FrameDrawnIncrementallyMatchesTheDirectReference) {
  const Screen& screen = GetParam();
  std::optional<pailtap::test::ScopedEnv> direct;
  if (Writing()) direct.emplace("PAILTAP_RENDER_DIRECT", "1");
  SceneRun run("GameScene", kWidth, kHeight, true);
  run.drawFrames = true;  // every frame drawn, as the game draws them
  screen.reach(run);
  run.Frame();
  const engine::PixelImage now = run.renderer()->ReadPixels();
  ASSERT_EQ(now.width, kWidth);
  const std::filesystem::path file = ReferenceDir() / (std::string(screen.name) + ".png");
  if (Writing()) {
    std::filesystem::create_directories(ReferenceDir());
    ASSERT_TRUE(run.renderer()->SavePng(file.string()));
    GTEST_SKIP() << "wrote " << file;
  }
  const engine::PixelImage ref = engine::Renderer::LoadPng(file.string());
  ASSERT_EQ(ref.width, kWidth) << "missing reference " << file;
  ASSERT_EQ(ref.height, kHeight);
  const Difference d = Compare(now, ref);
  RecordProperty("max_channel_difference", d.maxChannel);
  RecordProperty("differing_share_ppm", static_cast<int>(d.differingShare * 1e6));
  std::printf("%s: largest channel difference %d, %.4f %% of pixels off by more than %d\n",
              screen.name, d.maxChannel, d.differingShare * 100, kChannelTolerance);
  if (d.differingShare > kMaxDifferingShare) {
    const std::string out = gametest::ScreenshotDir() + "/" + screen.name + "_now.png";
    std::filesystem::create_directories(gametest::ScreenshotDir());
    run.renderer()->SavePng(out);
    ADD_FAILURE() << screen.name << " differs from its reference; this frame is at " << out;
  }
}

void MainScreen(SceneRun& run) { run.Frame(60 * 8); }  // clouds drifted in and on the move

void CloseUpStroke(SceneRun& run) {
  run.Frame();
  run.StartGame();
  run.Frame(30);
  const float x = run.udder(1)->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.45f, 0}));
  run.Frame();
  for (float y : {-3.7f, -3.95f, -4.2f}) {
    run.Move(0, run.ToScreen({x, y, 0}));
    run.Frame();
  }
}

void MidGlide(SceneRun& run) {
  run.Frame(20);
  run.Click(run.ToScreen({0, 6, 0}));
  run.Frame(45);
  ASSERT_TRUE(run.gm().ZoomingToGame());
}

void HighScoresPanel(SceneRun& run) {
  run.Frame(20);
  ASSERT_TRUE(run.Press(run.Object("ButtonHighScores")));
  run.Frame(10);
}

INSTANTIATE_TEST_SUITE_P(Screens, RenderReferenceTest,
                         ::testing::Values(Screen{"main_screen", MainScreen},
                                           Screen{"close_up_stroke", CloseUpStroke},
                                           Screen{"mid_glide", MidGlide},
                                           Screen{"high_scores_panel", HighScoresPanel}),
                         [](const auto& info) { return std::string(info.param.name); });

// Strokes in the close-up draw from rasters already made: the raster budget must hold all the
// close-up draws at any screen size, or each stroke would rasterise its art again (a budget
// just under the close-up's need did that on the small screen).
TEST(CloseUpRasterTest, StrokesInTheCloseUpDoNotRasteriseTheirArtAgain) {
  // The budget is counted in screenfuls, so two sizes show it; the larger is the slow one to draw.
  const std::pair<int, int> sizes[] = {{540, 960}, {1080, 1920}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    SceneRun run("GameScene", w, h, true);
    run.drawFrames = true;
    CloseUpStroke(run);
    run.Frame(60);  // whatever the glide asked for has been taken in
    const float x = run.udder(1)->transform()->WorldPosition().x;
    const int made = run.renderer()->stats().svgRasterisations;
    for (int i = 0; i < 24; ++i) {
      run.Move(0, run.ToScreen({x, i % 2 ? -3.9f : -4.3f, 0}));
      run.Frame();
    }
    // The milk rising in the bucket may cross a size step once; a budget too small for the
    // close-up rasterises on every stroke.
    EXPECT_LE(run.renderer()->stats().svgRasterisations - made, 2);
  }
}

}  // namespace
