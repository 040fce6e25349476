// Fitting the 9:16 picture to other screens: the camera's viewport and black bars, and the
// one-time aspect stretch of single objects.
#include <gtest/gtest.h>

#include "game/FixedCamera.h"
#include "game/ResolutionFix.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using engine::Rect;
using engine::SceneObject;
using engine::Vector3;
using gametest::SceneRun;

namespace {

// The expected rectangle is in fractions of the screen, not in pixels.
struct ViewportCase {
  int width, height;
  Rect expected;
};

void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class FixedCameraTest : public ::testing::TestWithParam<ViewportCase> {};

// Each test constructs its SceneRun before calling this, so that there is a scene for the camera
// to belong to. The fit happens in a later frame, not here.
engine::Camera* MakeCamera() {
  SceneObject* go = SceneObject::Create("Camera");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->isMain = true;
  go->AddComponent<FixedCamera>();
  return cam;
}

// The expected fractions are written rounded to about seven digits, so an exact comparison would
// fail.
void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.width, expected.width, 1e-4f);
  EXPECT_NEAR(actual.height, expected.height, 1e-4f);
}

// A screen taller than 9:16 keeps its full width: 1080 pixels need a height of 1920, and 1920 /
// 2340 = 0.8205, with half of the rest, 0.0897, below. A wider one keeps its full height: 2048
// needs 1152 of the 1536 pixels across, so 0.75, starting at 0.125.
TEST_P(FixedCameraTest, ViewportKeepsNineBySixteen) {
  const ViewportCase c = GetParam();
  SceneRun run("", c.width, c.height);
  engine::Camera* cam = MakeCamera();
  run.Frame();
  ExpectRect(cam->rect, c.expected);
  EXPECT_NEAR(cam->Aspect(), 0.5625f, 1e-3f);
  auto* fit = cam->object()->GetComponent<FixedCamera>();
  EXPECT_EQ(fit->ScreenSizeX, c.width);
  EXPECT_EQ(fit->ScreenSizeY, c.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, FixedCameraTest,
                         ::testing::Values(ViewportCase{1080, 1920, {0, 0, 1, 1}},
                                           ViewportCase{1080, 2340, {0, 0.0897436f, 1, 0.8205128f}},
                                           ViewportCase{1536, 2048, {0.125f, 0, 0.75f, 1}},
                                           ViewportCase{
                                               1920, 1080, {0.3417969f, 0, 0.3164063f, 1}}));

// The last step goes from bars above and below to bars at the sides, so y and height must return
// to 0 and 1 and not keep the values of the previous fit.
TEST(FixedCameraTest, RefitsInTheFrameAfterTheScreenChanges) {
  SceneRun run("", 1080, 1920);
  engine::Camera* cam = MakeCamera();
  run.Frame();
  ExpectRect(cam->rect, {0, 0, 1, 1});
  run.Resize(1080, 2340);
  run.Frame();
  ExpectRect(cam->rect, {0, 0.0897436f, 1, 0.8205128f});
  run.Resize(1536, 2048);
  run.Frame();
  ExpectRect(cam->rect, {0.125f, 0, 0.75f, 1});
}

// The first frame fits the viewport. In the second, the callback notes the camera's rectangle at
// drawing time, while the clear request must cover the full screen; were the clear limited to the
// fitted rectangle, the bars would keep old pixels.
TEST(FixedCameraTest, BarsAreClearedBlackOverTheWholeScreenBeforeDrawing) {
  SceneRun run("", 1080, 2340);
  engine::Camera* cam = MakeCamera();
  run.Frame();
  // What the camera's viewport is while the renderer draws.
  Rect whileDrawing;
  run.runtime().RunFrame([&] { whileDrawing = cam->rect; });
  const auto& clears = run.runtime().clearRequests();
  // Must stop the test on failure, since the lines below index the first request.
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].viewport, (Rect{0, 0, 1, 1}));
  EXPECT_EQ(clears[0].color, engine::Color::Black());
  EXPECT_TRUE(clears[0].clearColor);
  EXPECT_TRUE(clears[0].clearDepth);
  ExpectRect(whileDrawing, {0, 0.0897436f, 1, 0.8205128f});  // the fitted rectangle is back
}

// --- ResolutionFix -------------------------------------------------------------------------------

struct FixCase {
  const char* name;
  int width, height;        // screen
  // Only the proportion counts: 9 and 16 give the same result as 1080 and 1920, as the "reference
  // resolution" case shows.
  int refX, refY;           // reference aspect
  bool x, y, xRot, yRot;    // adjustments
  // The expected z is 0 in both throughout, though the object starts with depth 5 and z scale 1.
  Vector3 scale, position;  // expected afterwards
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

// Object at (3, 2, 5) with scale (2, 1.5, 1); camera at (1, -1, -10).
// On 1080 x 2340 against 9:16: ratiox = 1080 * 16 = 17280, ratioy = 2340 * 9 = 21060.
constexpr float kR = 17280.0f / 21060.0f;  // 0.8205
// An x adjustment multiplies the distance from the camera by kR: 3 - 1 = 2 becomes 1.641, so x =
// 2.641. A y adjustment divides it: 2 + 1 = 3 becomes 3.656, so y = 2.656. The rotated forms move
// the object the same way but scale the other axis: "rotated x" takes the y scale from 1.5 to
// 1.231, "rotated y" the x scale from 2 to 2.4375. With equal aspects all four together change
// nothing but z.
const FixCase kFixes[] = {
    {"stretch x",
     1080,
     2340,
     9,
     16,
     true,
     false,
     false,
     false,
     {2 * 17280.0f / 21060.0f, 1.5f, 0},
     {1 + 2 * kR, 2, 0}},
    {"stretch y",
     1080,
     2340,
     9,
     16,
     false,
     true,
     false,
     false,
     {2, 1.5f * 21060.0f / 17280.0f, 0},
     {3, -1 + 3 / kR, 0}},
    {"rotated x",
     1080,
     2340,
     9,
     16,
     false,
     false,
     true,
     false,
     {2, 1.5f * 17280.0f / 21060.0f, 0},
     {1 + 2 * kR, 2, 0}},
    {"rotated y",
     1080,
     2340,
     9,
     16,
     false,
     false,
     false,
     true,
     {2 * 21060.0f / 17280.0f, 1.5f, 0},
     {3, -1 + 3 / kR, 0}},
    {"x then y",
     1080,
     2340,
     9,
     16,
     true,
     true,
     false,
     false,
     {2 * kR, 1.5f / kR, 0},
     {1 + 2 * kR, -1 + 3 / kR, 0}},
    {"reference resolution",
     1080,
     2340,
     1080,
     1920,
     true,
     false,
     false,
     false,
     {2 * kR, 1.5f, 0},
     {1 + 2 * kR, 2, 0}},
    {"equal aspect", 1080, 1920, 9, 16, true, true, true, true, {2, 1.5f, 0}, {3, 2, 0}},
};

class ResolutionFixTest : public ::testing::TestWithParam<FixCase> {};

TEST_P(ResolutionFixTest, ScalesAndDistancesFollowTheAspectRatioOnce) {
  const FixCase& c = GetParam();
  SceneRun run("", c.width, c.height);
  SceneObject* camera = SceneObject::Create("Camera");
  // The camera is off the origin, so a distance measured from the world's centre instead of from
  // the camera would give a different position.
  camera->transform()->localPosition = {1, -1, -10};
  camera->AddComponent<engine::Camera>()->isMain = true;
  SceneObject* go = SceneObject::Create("Thing");
  go->transform()->localPosition = {3, 2, 5};
  go->transform()->localScale = {2, 1.5f, 1};
  auto* fix = go->AddComponent<ResolutionFix>();
  fix->WorkingXorRatio = c.refX;
  fix->WorkingYorRatio = c.refY;
  fix->ChangeX = c.x;
  fix->ChangeY = c.y;
  fix->ChangeXRotated = c.xRot;
  fix->ChangeYRotated = c.yRot;
  fix->MainCamera = camera;
  run.Frame();
  // The products are whole numbers, at most 2340 x 1080 = 2527200, which a float holds exactly, so
  // they can be compared without a tolerance.
  EXPECT_EQ(fix->RatioX(), static_cast<float>(c.width * c.refY));
  EXPECT_EQ(fix->RatioY(), static_cast<float>(c.height * c.refX));
  const Vector3 s = go->transform()->localScale, p = go->transform()->WorldPosition();
  EXPECT_NEAR(s.x, c.scale.x, 1e-5f);
  EXPECT_NEAR(s.y, c.scale.y, 1e-5f);
  EXPECT_EQ(s.z, 0.0f);
  EXPECT_NEAR(p.x, c.position.x, 1e-5f);
  EXPECT_NEAR(p.y, c.position.y, 1e-5f);
  EXPECT_EQ(p.z, 0.0f);
  // Only once: a later screen change leaves the object alone.
  run.Resize(1536, 2048);
  // The new screen is wider than 9:16 where the first was not, so a second adjustment would show.
  // The comparison is exact because nothing may touch the object again.
  run.Frame(2);
  EXPECT_EQ(go->transform()->localScale, s);
  EXPECT_EQ(go->transform()->WorldPosition(), p);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionFixTest, ::testing::ValuesIn(kFixes),
                         [](const auto& info) {
                           // Googletest does not accept spaces in the names of parameterised
                           // tests, so they become underscores; the names must also stay distinct
                           // after that.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
