// The demonstration scene rendered headless: pixels of each piece, a click that changes a text,
// a touch that changes a tint, and black bars on a screen that is not 9:16.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "engine/DemoScene.h"
#include "engine/Popup.h"
#include "engine/Renderer.h"
#include "engine/UILayout.h"
#include "support/HeadlessHarness.h"

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;

// On 540 x 960 the demo camera shows 10 world units over 960 pixels: 96 pixels a unit, world
// (0, 0) at pixel (270, 480).
constexpr float kPpu = 96;
// Converts world x to a pixel column, dropping the fraction: 0.7 gives 270 + 67.2, so 337. Valid
// only for the 540 x 960 picture.
int Px(float worldX) { return static_cast<int>(270 + worldX * kPpu); }
// Rows count upwards from the bottom, as AtBottomLeft expects: 1.2 gives 480 + 115.2, so 595.
int Py(float worldY) { return static_cast<int>(480 + worldY * kPpu); }

// Compares the three colours and ignores alpha. The default tolerance absorbs small rounding and
// blending differences; pass 0 for an exact match.
void ExpectNear(const Pixel& p, int r, int g, int b, int tolerance = 8) {
  EXPECT_NEAR(p[0], r, tolerance) << "red";
  EXPECT_NEAR(p[1], g, tolerance) << "green";
  EXPECT_NEAR(p[2], b, tolerance) << "blue";
}

// Pixels in a box (origin bottom-left) that differ from `background` by more than a little.
int CountDifferent(const PixelImage& img, int x0, int y0, int x1, int y1, const Pixel& background) {
  // The box excludes x1 and y1. A pixel counts when its three channel differences add up to more
  // than 60, so faint edge blending is left out.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Pixel p = img.AtBottomLeft(x, y);
      if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
              std::abs(p[2] - background[2]) >
          60)
        ++n;
    }
  return n;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDemoScene(); }
};

TEST_F(ScreenshotTest, DemoSceneShowsSpriteLineTextAndUi) {
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(3);
  const PixelImage img = h.Screenshot();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  const Pixel sky{135, 199, 235, 255};
  {
    SCOPED_TRACE("background");
    // World (-2.5, -0.3125), a spot where only the sky shows.
    ExpectNear(img.AtBottomLeft(30, 450), sky[0], sky[1], sky[2]);
  }
  {
    SCOPED_TRACE("SVG sprite body (orange) and centre (white)");
    ExpectNear(img.AtBottomLeft(Px(0.7f), Py(1.2f)), 0xe8, 0x77, 0x2e);
    ExpectNear(img.AtBottomLeft(Px(0), Py(1.2f)), 255, 255, 255);
  }
  {
    SCOPED_TRACE("PNG sprite");
    ExpectNear(img.AtBottomLeft(Px(-1.8f), Py(-1.2f)), 46, 160, 67);
  }
  {
    SCOPED_TRACE("line, at its middle vertex and along a segment");
    ExpectNear(img.AtBottomLeft(Px(0), Py(-1.9f)), 26, 38, 140);
    ExpectNear(img.AtBottomLeft(Px(-1), Py(-2.25f)), 26, 38, 140);
    // 20 pixels is about 0.2 units above the vertex, so this also limits how thick the line may
    // be.
    ExpectNear(img.AtBottomLeft(Px(0), Py(-1.9f) + 20), sky[0], sky[1], sky[2]);
  }
  // The box holds 420 x 50 = 21000 pixels; the bound is far below that, so it asks for drawn text
  // without fixing the exact glyph shapes.
  EXPECT_GT(CountDifferent(img, 60, Py(3.0f) - 25, 480, Py(3.0f) + 25, sky), 1000)
      << "world text drawn";
  EXPECT_GT(CountDifferent(img, 150, 870, 390, 940, sky), 300) << "status text drawn";
  {
    SCOPED_TRACE("button body, red with white label");
    // Left of the box searched for the label on the next line, so it meets plain button colour.
    ExpectNear(img.AtBottomLeft(140, 150), 217, 51, 64);
    EXPECT_GT(CountDifferent(img, 150, 120, 390, 180, Pixel{217, 51, 64, 255}), 200);
  }
  {
    SCOPED_TRACE("toggle is on: its check mark shows");
    ExpectNear(img.AtBottomLeft(70, 60), 38, 153, 51);
  }
}

TEST_F(ScreenshotTest, ButtonClickChangesTheStatusText) {
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(3);
  const PixelImage before = h.Screenshot();
  // Queued for frame 4, after the first picture was taken, so `before` shows the untouched text.
  h.Script("4 press Canvas/DemoButton\n");
  h.RunUntil(8);
  const PixelImage after = h.Screenshot();
  const nlohmann::json dump = h.Dump();
  const nlohmann::json* status = h.FindObject(dump, "Canvas/Status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(h.FindComponent(*status, "Text")->value("text", ""), "Clicked 1");
  int changed = 0;
  for (int y = 870; y < 940; ++y)
    for (int x = 100; x < 440; ++x)
      changed += before.AtBottomLeft(x, y) != after.AtBottomLeft(x, y);
  EXPECT_GT(changed, 200) << "the new text is on screen";
}

TEST_F(ScreenshotTest, TouchOnTheSpriteChangesItsTint) {
  pailtap::test::HeadlessHarness h(
      {.scene = kDemoSceneName, .script = "3 down 0 world 0.5 1.5\n5 up 0 world 0.5 1.5\n"});
  ASSERT_TRUE(h.ok());
  h.RunUntil(3);
  ExpectNear(h.Screenshot().AtBottomLeft(Px(0.7f), Py(1.2f)), 0xe8, 0x77, 0x2e);
  h.RunUntil(6);
  // Orange times the touched tint (0.35, 0.9, 0.45).
  ExpectNear(h.Screenshot().AtBottomLeft(Px(0.7f), Py(1.2f)), 81, 107, 21);
}

TEST_F(ScreenshotTest, ScreenTallerThanNineBySixteenGetsBlackBars) {
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName, .width = 540, .height = 1170});
  ASSERT_TRUE(h.ok());
  h.RunUntil(2);
  const PixelImage img = h.Screenshot();
  // The 540 x 960 picture sits in the middle: bars of 105 pixels above and below.
  for (int y : {0, 50, 104, 1066, 1120, 1169}) {
    SCOPED_TRACE("row " + std::to_string(y));
    // Tolerance 0: the bars must be pure black, with nothing of the scene blended in.
    ExpectNear(img.AtBottomLeft(20, y), 0, 0, 0, 0);
    ExpectNear(img.AtBottomLeft(520, y), 0, 0, 0, 0);
  }
  ExpectNear(img.AtBottomLeft(20, 106), 135, 199, 235);
  ExpectNear(img.AtBottomLeft(20, 1064), 135, 199, 235);
  // The same sprite point as in the plain 540 x 960 picture, moved up by the height of the lower
  // bar.
  ExpectNear(img.AtBottomLeft(Px(0.7f), Py(1.2f) + 105), 0xe8, 0x77, 0x2e);
}

TEST_F(ScreenshotTest, PopupOverlayIsDrawnOnTop) {
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(2);
  const Pixel plain = h.Screenshot().AtBottomLeft(30, 450);
  MessagePopup::Show("Pailtap", "Error sending result to server.");
  h.RunUntil(3);
  const PixelImage img = h.Screenshot();
  const Pixel dimmed = img.AtBottomLeft(30, 450);
  // The sky sums to 135 + 199 + 235 = 569, so the dimmed pixel has to stay below 284.
  EXPECT_LT(dimmed[0] + dimmed[1] + dimmed[2], (plain[0] + plain[1] + plain[2]) / 2)
      << "the screen is dimmed";
  // Asks the layout code for the box at the harness's screen size, so the samples below follow any
  // change in the popup's layout.
  const PopupLayout l = UILayout::Popup(540, 960);
  ExpectNear(
      img.AtBottomLeft(static_cast<int>(l.box.x + 6), static_cast<int>(l.box.y + l.box.height / 2)),
      247, 247, 242);
  EXPECT_GT(CountDifferent(img, static_cast<int>(l.text.x), static_cast<int>(l.text.y),
                           static_cast<int>(l.text.x + l.text.width),
                           static_cast<int>(l.text.y + l.text.height), Pixel{247, 247, 242, 255}),
            200)
      << "the message is written";
  // The popup is raised and cleared through static calls, not through the harness, so the test
  // takes its message down itself.
  MessagePopup::Clear();
}

}  // namespace
}  // namespace engine
