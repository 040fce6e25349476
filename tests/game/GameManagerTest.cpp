// The play cycle end to end: the game scene as built for players, driven by touches and clicks in
// screen pixels through the engine's input and UI event pass, at a fixed 60 frames a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "engine/Current.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "game/FixedCamera.h"
#include "game/GameManager.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using BaseService::Utils::Culture;
using engine::Vector3;
using gametest::SceneRun;

namespace engine {
// Positions to nine digits in failure messages, so a position one float step off shows as such.
static void PrintTo(const Vector3& v, std::ostream* os) {
  *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace engine

namespace {

// Milk added by a full stroke on each udder: from -3.5 down past its lower limit, so
// (|-3.25 - offset| - 3.5) x 0.33333334, worked out once in single precision (rounded to float
// after each step): (5.126 - 3.5), (5.427 - 3.5), (5.077 - 3.5), (5.308 - 3.5), each / 3.
constexpr float kFullStroke[4] = {0.542f, 0.642333388f, 0.525666714f, 0.602666736f};
// The heights of a full stroke: down, three moves, lifted at the last.
const std::vector<float> kFullStrokePath = {-3.5f, -4.125f, -4.875f, -5.625f, -5.875f};

// Both values to nine digits, so a half-height one float step off shows as such.
std::string NineDigits(float actual, float expected) {
  std::ostringstream os;
  os << std::setprecision(9) << actual << " vs " << expected;
  return os.str();
}

bool MilkFlows(engine::SceneObject* udder) {
  return udder->GetComponent<engine::Line>()->IsEnabled();
}

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { run.Frame(); }

  GameManager& gm() { return run.gm(); }
  float MilkY() { return run.Object("Milk")->transform()->WorldPosition().y; }
  bool Active(const char* name) { return run.Object(name)->IsActiveSelf(); }
  engine::Text* Text(const char* name) { return run.Object(name)->GetComponent<engine::Text>(); }
  bool AnyPanelOpen() {
    for (const char* p : {"HighScoresPanel", "SettingsPanel", "GameEndRecordPanel", "GameEndPanel"})
      if (Active(p)) return true;
    return false;
  }
  void ExpectMainScreenObjects() {
    EXPECT_FALSE(Active("TimeText"));
    EXPECT_FALSE(Active("MilkText"));
    EXPECT_FALSE(Active("ButtonBack"));
    EXPECT_TRUE(Active("Cowboy"));
    EXPECT_TRUE(Active("Fence"));
    EXPECT_TRUE(Text("LastTimeText")->IsEnabled());
    EXPECT_TRUE(Text("BestTimeText")->IsEnabled());
  }
  void ExpectGameObjects() {
    EXPECT_TRUE(Active("TimeText"));
    EXPECT_TRUE(Active("MilkText"));
    EXPECT_TRUE(Active("ButtonBack"));
    EXPECT_FALSE(Active("Cowboy"));
    EXPECT_FALSE(Active("Fence"));
    EXPECT_FALSE(Text("LastTimeText")->IsEnabled());
    EXPECT_FALSE(Text("BestTimeText")->IsEnabled());
  }
  // Frames the close-up so that touch pixels and world heights convert exactly: centred at height
  // -4 with half-height 2 on the 1920-pixel-high screen, a height with a short binary fraction
  // (-3.5, -4.125, -3.5400390625) is exactly the height the game computes, so the expected numbers
  // below can be plain literals. No glide is under way, so nothing moves the camera back, and the
  // glide back starts from the fixed game framing wherever the camera stands.
  void FrameCloseUpExactly() {
    run.camera().transform()->SetWorldPosition({GameManager::kGamePosition.x, -4, -10});
    run.camera().halfHeight = 2;
  }
  // Taps the title band, glides in and frames the close-up exactly.
  void StartGame() {
    run.StartGame();
    FrameCloseUpExactly();
  }
  // A full stroke on `udder` (see kFullStroke); the heights the game saw are the ones asked for.
  void FullStroke(int udder, int finger = 0) {
    const std::vector<float> moves(kFullStrokePath.begin() + 1, kFullStrokePath.end());
    EXPECT_EQ(run.Stroke(finger, udder, kFullStrokePath.front(), moves), kFullStrokePath);
  }

  SceneRun run;
};

// --- A whole game -------------------------------------------------------------------------------

TEST_F(GameManagerTest, WholeGameFromTheStartTapToTheGlideBack) {
  // Main screen.
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
  EXPECT_FLOAT_EQ(MilkY(), -6.2f);
  ExpectMainScreenObjects();
  EXPECT_FALSE(Active("Hand"));

  // The tap on the title band prepares a game and starts the glide.
  run.Click(run.ToScreen({0, 6, 0}));
  EXPECT_TRUE(gm().GameIsPrepared());
  EXPECT_TRUE(gm().ZoomingToGame());
  EXPECT_FALSE(gm().GameIsStarted());
  EXPECT_EQ(gm().ScoreStat(), 0.0f);
  EXPECT_EQ(Text("MilkText")->text, "0%");
  EXPECT_EQ(Text("TimeText")->text, "Time: 0 s");
  EXPECT_EQ(MilkY(), -6.6f);

  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToGame(); }, 200));
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
  EXPECT_EQ(run.camera().halfHeight, GameManager::kEndSize);
  ExpectGameObjects();
  EXPECT_TRUE(Active("Hand"));
  EXPECT_TRUE(Active("HandCircle"));

  // Ready: the clock does not run before the first stroke.
  run.Frame(30);
  EXPECT_FALSE(gm().GameIsStarted());
  EXPECT_EQ(Text("TimeText")->text, "Time: 0 s");

  // The first stroke starts the clock at its touch-down and hides the hint.
  FrameCloseUpExactly();
  const float x1 = run.udder(1)->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x1, -3.5f, 0}));
  run.Frame();
  const engine::LocalDateTime touchDown = engine::WallClock::Now();
  EXPECT_TRUE(gm().GameIsStarted());
  EXPECT_EQ(gm().StartGameTime(), touchDown);
  EXPECT_FALSE(Active("Hand"));
  EXPECT_FALSE(Active("HandCircle"));
  run.Move(0, run.ToScreen({x1, -5.5f, 0}));
  run.Frame();
  run.Up(0, run.ToScreen({x1, -5.5f, 0}));
  run.Frame();
  // Pulled past Udder1's limit -5.126: (5.126 - 3.5) / 3 = 0.542, the level -6.6 + 0.542 x 0.004.
  EXPECT_EQ(gm().ScoreStat(), 0.542f);
  EXPECT_EQ(Text("MilkText")->text, "0.54%");
  EXPECT_EQ(MilkY(), -6.59783173f);

  // The clock text counts wall-clock seconds from the touch-down: 90 frames are 1.5 s.
  run.Frame(88);
  EXPECT_EQ(Text("TimeText")->text, "Time: 1.5 s");

  // Alternate the udders until the bucket runs over; every finished stroke moves the milk level.
  float expected = 0.542f;
  int udder = 1, strokes = 1;
  while (gm().ZoomingToMain() == false && strokes < 400) {
    udder = udder % 4 + 1;
    FullStroke(udder);
    ++strokes;
    expected = expected + kFullStroke[udder - 1];
    ASSERT_EQ(gm().ScoreStat(), expected) << "stroke " << strokes;
    if (expected > 100) break;
    ASSERT_EQ(MilkY(), -6.6f + expected * 0.004f);
    ASSERT_EQ(Text("MilkText")->text, Culture::FormatPattern(expected, 2) + "%");
  }
  // Summed once in single precision: the 174th stroke, on Udder2, takes the milk to 100.62899 %.
  EXPECT_EQ(strokes, 174);
  EXPECT_EQ(gm().ScoreStat(), 100.62899f);

  // The stroke that passed 100 % ended the game and started the glide back in the same frame.
  EXPECT_EQ(gm().EndGameTime(), engine::WallClock::Now());
  EXPECT_EQ(gm().StartMoveTime(), engine::FrameClock::Now());
  EXPECT_EQ(Text("MilkText")->text, "100%");
  EXPECT_EQ(MilkY(), -6.2f);
  EXPECT_TRUE(gm().ZoomingToMain());
  EXPECT_FALSE(gm().GameIsStarted());
  EXPECT_TRUE(gm().GameIsPrepared());
  EXPECT_EQ(gm().TouchedObject(0), run.udder(udder))
      << "the slot keeps its udder until the next game";

  // The glide back takes its full 1.083005 s, 65 frames, and ends on the main screen.
  int glideFrames = 0;
  while (gm().ZoomingToMain() && glideFrames < 200) {
    run.Frame();
    ++glideFrames;
  }
  EXPECT_EQ(glideFrames, 65);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
  EXPECT_FALSE(gm().GameIsPrepared());
  ExpectMainScreenObjects();
  EXPECT_FALSE(Active("TitleMaster"));
  EXPECT_NE(std::find(run.log.begin(), run.log.end(), "is True"), run.log.end());
}

TEST_F(GameManagerTest, ClockKeepsTheFirstStrokesTouchDownThroughLaterStrokes) {
  StartGame();
  const float x = run.udder(1)->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.5f, 0}));
  run.Frame();
  const engine::LocalDateTime touchDown = engine::WallClock::Now();
  run.Frame(20);  // held still
  run.Up(0, run.ToScreen({x, -4.5f, 0}));
  run.Frame();
  run.Frame(30);
  run.Stroke(0, 2, -3.5f, {-4.5f});  // 52 frames after the first touch-down
  run.Stroke(0, 3, -3.5f, {-4.5f});
  EXPECT_EQ(gm().StartGameTime(), touchDown);
  // Two seconds after the first touch-down, whatever came since.
  run.Frame(120 - 55);
  EXPECT_EQ(Text("TimeText")->text, "Time: 2 s");
}

TEST_F(GameManagerTest, BucketAtExactlyOneHundredPercentIsNotOverTheNextStrokeEndsIt) {
  StartGame();
  // Summed once in single precision: 173 full strokes, Udder1 to Udder4 in turn, leave the milk
  // at 99.9866562 %; Udder2 from -3.5 lifted at -3.5400390625 adds 0.0400390625 / 3, which
  // rounds the sum to exactly 100.
  int udder = 1;
  for (int i = 0; i < 173; ++i, udder = udder % 4 + 1) FullStroke(udder);
  ASSERT_EQ(gm().ScoreStat(), 99.9866562f);
  ASSERT_EQ(udder, 2);
  EXPECT_EQ(Text("MilkText")->text, "99.99%");
  EXPECT_EQ(MilkY(), -6.20005322f);  // -6.6 + 99.9866562 x 0.004
  EXPECT_EQ(run.Stroke(0, 2, -3.5f, {-3.5400390625f}), (std::vector<float>{-3.5f, -3.5400390625f}));
  ASSERT_EQ(gm().ScoreStat(), 100.0f);
  EXPECT_FALSE(gm().ZoomingToMain());
  EXPECT_TRUE(gm().GameIsStarted());
  EXPECT_EQ(gm().TouchedObject(0), nullptr);
  EXPECT_EQ(Text("MilkText")->text, "100%");
  EXPECT_EQ(MilkY(), -6.19999981f);  // -6.6 + 100 x 0.004 in single precision, not the end level
  // Only a stroke that takes it above 100 ends the game.
  FullStroke(3);
  EXPECT_TRUE(gm().ZoomingToMain());
  EXPECT_FALSE(gm().GameIsStarted());
}

// --- Strokes that start nothing -----------------------------------------------------------------

struct NoStrokeCase {
  const char* name;
  void (*setup)(SceneRun& run);  // what happened before the touch
  int finger;
  int udder;    // the udder the touch lands on (or slides onto)
  float downY;  // where the finger lands; above the teats is the bare bag
};

const NoStrokeCase kNoStroke[] = {
    {"same udder twice in a row", [](SceneRun& run) { run.Stroke(0, 1, -3.45f, {-4.5f}); }, 0, 1,
     -3.5f},
    {"second finger during a stroke",
     [](SceneRun& run) {
       run.Down(0, run.ToScreen({run.udder(1)->transform()->WorldPosition().x, -3.5f, 0}));
       run.Frame();
     },
     1, 3, -3.5f},
    {"finger ten, the first without a slot", [](SceneRun&) {}, 10, 2, -3.5f},
    {"finger without a slot", [](SceneRun&) {}, 12, 2, -3.5f},
    {"slid onto the udder after landing beside it", [](SceneRun&) {}, 0, 2, -2.95f},
};

void PrintTo(const NoStrokeCase& c, std::ostream* os) { *os << c.name; }

class NoStrokeTest : public GameManagerTest, public ::testing::WithParamInterface<NoStrokeCase> {};

TEST_P(NoStrokeTest, TouchStretchesNothingAndAddsNothing) {
  const NoStrokeCase& c = GetParam();
  StartGame();
  c.setup(run);
  const float before = gm().ScoreStat();
  const std::string stroking = gm().ActualUdderName();
  engine::SceneObject* u = run.udder(c.udder);
  const float x = u->transform()->WorldPosition().x;
  run.Down(c.finger, run.ToScreen({x, c.downY, 0}));
  run.Frame();
  for (float y : {-3.6f, -4.3f, -5.0f}) {
    run.Move(c.finger, run.ToScreen({x, y, 0}));
    run.Frame();
    EXPECT_EQ(u->transform()->localScale.y, 0.4f);
    EXPECT_FALSE(MilkFlows(u));
  }
  EXPECT_EQ(gm().TouchedObject(c.finger), nullptr);
  EXPECT_EQ(gm().ActualUdderName(), stroking);
  run.Up(c.finger, run.ToScreen({x, -5.0f, 0}));
  run.Frame();
  EXPECT_EQ(u->transform()->localScale.y, 0.4f);
  EXPECT_EQ(gm().ScoreStat(), before);
  EXPECT_EQ(gm().ActualUdderName(), stroking);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoStrokeTest, ::testing::ValuesIn(kNoStroke), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(GameManagerTest, PlayerMustChangeUddersBetweenStrokes) {
  StartGame();
  FullStroke(1);
  EXPECT_EQ(gm().LastUdderName(), "Udder1");
  EXPECT_EQ(gm().ScoreStat(), 0.542f);
  FullStroke(1);  // refused
  EXPECT_EQ(gm().ScoreStat(), 0.542f);
  FullStroke(2);
  EXPECT_EQ(gm().ScoreStat(), 1.18433332f);  // + 0.642333388
  FullStroke(1);                             // allowed again after another udder
  EXPECT_EQ(gm().ScoreStat(), 1.72633338f);  // + 0.542
}

// --- Stretch, flow and clamping -----------------------------------------------------------------

struct StrokeCase {
  const char* name;
  int udder;
  float from;
  std::vector<float> path;    // moves; the last one is where the finger lifts
  std::vector<bool> flows;    // milk stream after each move but the last
  std::vector<float> scaleY;  // the udder's y-scale after each move but the last
  float added;                // milk the finished stroke adds, percent
};

// Expected numbers worked out once in single precision. The stretch is
// factor x (|a| - |y0|) + 0.4, capped at 0.70000005 above 0.3; a stroke adds (|a| - |y0|) / 3 %,
// with a the height clamped between the udder's lower limit and the start.
const StrokeCase kStrokes[] = {
    // 0.3215434 x 0.75 + 0.4; back at the start adds nothing.
    {"ends exactly at its start", 2, -3.5f, {-4.25f, -3.5f}, {true, false}, {0.641157568f}, 0},
    // 0.38314176 x 0.375 + 0.4; above the start counts as the start.
    {"ends above its start", 3, -3.625f, {-4.0f, -3.25f}, {true, false}, {0.543678164f}, 0},
    // Clamped at -5.126, so (5.126 - 3.5) / 3; the stream stops once the limit is passed.
    {"below the lower limit counts to the limit",
     1,
     -3.5f,
     {-5.0f, -5.625f, -5.875f, -5.875f},
     {true, true, false, false},
     {0.70000005f, 0.70000005f, 0.70000005f},
     0.542f},
    // 0.3215434 x 0.25 + 0.4, then x 0.625 + 0.4 (a sum that rounds differently with a double
    // 0.4); 0.625 / 3.
    {"pull under the stretch cap stretches in proportion",
     2,
     -3.5f,
     {-3.75f, -4.125f, -4.125f},
     {true, true, false},
     {0.48038584f, 0.600964665f},
     0.208333343f},
    // 0.34013605 x 1.25 = 0.425 is past 0.3; 1.625 / 3.
    {"long pull is capped",
     4,
     -3.375f,
     {-4.625f, -5.0f},
     {true, true},
     {0.70000005f},
     0.541666687f},
    // 0.38314176 x 0.625 + 0.4, then x 0.5 + 0.4 on the way up; only where it lifts counts,
    // 0.875 / 3.
    {"moving back up stops the milk",
     3,
     -3.375f,
     {-4.0f, -3.875f, -4.25f},
     {true, false, true},
     {0.639463603f, 0.591570854f},
     0.291666687f},
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

class StrokeTest : public GameManagerTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTest, StretchFlowAndScoreFollowTheClampedHeight) {
  const StrokeCase& c = GetParam();
  StartGame();
  engine::SceneObject* u = run.udder(c.udder);
  const float x = u->transform()->WorldPosition().x;
  const engine::Vector2 downPx = run.ToScreen({x, c.from, 0});
  ASSERT_EQ(run.ToWorld(downPx).y, c.from);
  run.Down(0, downPx);
  run.Frame();
  // The frame in which a stroke begins shows the udder at rest, without milk.
  EXPECT_EQ(gm().ActualUdderName(), u->name);
  EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, 0.4f, 1}));
  EXPECT_FALSE(MilkFlows(u));

  for (size_t i = 0; i < c.path.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    const engine::Vector2 px = run.ToScreen({x, c.path[i], 0});
    ASSERT_EQ(run.ToWorld(px).y, c.path[i]);
    const bool last = i + 1 == c.path.size();
    if (last)
      run.Up(0, px);
    else
      run.Move(0, px);
    run.Frame();
    if (!last) {
      EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, c.scaleY[i], 1}));
      EXPECT_EQ(MilkFlows(u), c.flows[i]);
    }
  }
  // Lifted: back at rest, no milk, and only the clamped length counts.
  EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, 0.4f, 1}));
  EXPECT_FALSE(MilkFlows(u));
  EXPECT_EQ(gm().ScoreStat(), c.added);
  EXPECT_EQ(gm().ActualUdderName(), "");
  EXPECT_EQ(gm().LastUdderName(), u->name);
  EXPECT_EQ(gm().TouchedObject(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrokeTest, ::testing::ValuesIn(kStrokes), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(GameManagerTest, StretchCapAndScoreUnitsAreExact) {
  StartGame();
  // A pull far past the threshold shows the cap, 0.4 + 0.3 added in single precision.
  engine::SceneObject* u = run.udder(4);
  const float x = u->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.375f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -5.25f, 0}));
  run.Frame();
  EXPECT_EQ(u->transform()->localScale.y, 0.70000005f);
  // Lifted below the limit -5.308: (5.308 - 3.375) x 0.33333334 = 1.933 / 3, rounded to float.
  run.Up(0, run.ToScreen({x, -5.875f, 0}));
  run.Frame();
  EXPECT_EQ(gm().ScoreStat(), 0.644333363f);
}

// --- Back button ---------------------------------------------------------------------------------

class BackButtonTest : public GameManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BackButtonTest, GlidesBackToTheMainScreenWithoutAnEndPanel) {
  const bool playing = GetParam();
  StartGame();
  if (playing) {
    FullStroke(1);
    ASSERT_TRUE(gm().GameIsStarted());
  }
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  EXPECT_TRUE(gm().BackToMainScreen());
  EXPECT_TRUE(gm().ZoomingToMain());
  EXPECT_FALSE(gm().GameIsStarted());
  EXPECT_FALSE(Active("Hand"));
  EXPECT_EQ(MilkY(), -6.2f);
  ExpectMainScreenObjects();

  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToMain(); }, 200));
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_FALSE(gm().GameIsPrepared());
  EXPECT_FALSE(gm().BackToMainScreen());
  EXPECT_FALSE(AnyPanelOpen());
  run.Frame(10);
  EXPECT_FALSE(AnyPanelOpen());

  // The next tap starts a fresh game.
  StartGame();
  EXPECT_EQ(gm().ScoreStat(), 0.0f);
  EXPECT_EQ(gm().LastUdderName(), "");
}

INSTANTIATE_TEST_SUITE_P(States, BackButtonTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Playing" : "Ready"; });

// --- Play again
// -----------------------------------------------------------------------------------

class PlayAgainTest : public GameManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayAgainTest, StartsTheNextGameStraightFromAnEndPanel) {
  StartGame();
  FullStroke(1);
  FullStroke(2);
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToMain(); }, 200));
  // The end panel as the end-of-game step opens it.
  engine::SceneObject* panel = run.Object(GetParam());
  panel->SetActive(true);
  run.Frame(5);
  ASSERT_TRUE(run.Press(run.Path(std::string(GetParam()) + "/Card/ButtonPlayAgain")));
  EXPECT_FALSE(Active("GameEndRecordPanel"));
  EXPECT_FALSE(Active("GameEndPanel"));
  EXPECT_TRUE(gm().GameIsPrepared());
  EXPECT_TRUE(gm().ZoomingToGame());
  EXPECT_EQ(gm().ScoreStat(), 0.0f);
  EXPECT_EQ(gm().LastUdderName(), "");
  EXPECT_EQ(gm().TouchedObject(0), nullptr);
  EXPECT_EQ(Text("MilkText")->text, "0%");
  EXPECT_EQ(Text("TimeText")->text, "Time: 0 s");
  EXPECT_EQ(MilkY(), -6.6f);
  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToGame(); }, 200));
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
  ExpectGameObjects();
}

INSTANTIATE_TEST_SUITE_P(Panels, PlayAgainTest,
                         ::testing::Values("GameEndRecordPanel", "GameEndPanel"));

TEST_F(GameManagerTest, OkButtonClosesTheEndPanel) {
  run.Object("GameEndPanel")->SetActive(true);
  run.Frame();
  ASSERT_TRUE(run.Press(run.Path("GameEndPanel/Card/ButtonOK")));
  EXPECT_FALSE(Active("GameEndPanel"));
  EXPECT_FALSE(gm().GameIsPrepared());
}

// --- The start tap
// ----------------------------------------------------------------------------------

struct StartTapCase {
  float x, y;
  bool starts;
};

void PrintTo(const StartTapCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class StartRegionTest : public ::testing::TestWithParam<StartTapCase> {};

// A screen and framing on which pixels and world units convert exactly, so a press can land
// precisely on the region's border: 1024 x 2048 pixels over 16 x 32 world units.
TEST_P(StartRegionTest, OnlyPressesStrictlyInsideTheTitleBandStartAGame) {
  SceneRun run("GameScene", 1024, 2048);
  run.Find<FixedCamera>()->SetEnabled(false);
  run.camera().rect = {0, 0, 1, 1};
  run.camera().halfHeight = 16;
  run.Frame();
  const StartTapCase c = GetParam();
  const engine::Vector2 px{(c.x / 8.0f + 1) * 512.0f, (c.y / 16.0f + 1) * 1024.0f};
  ASSERT_EQ(run.ToWorld(px).x, c.x);
  ASSERT_EQ(run.ToWorld(px).y, c.y);
  run.Click(px);
  EXPECT_EQ(run.gm().GameIsPrepared(), c.starts);
  EXPECT_EQ(run.gm().ZoomingToGame(), c.starts);
}

INSTANTIATE_TEST_SUITE_P(Presses, StartRegionTest,
                         ::testing::Values(StartTapCase{0, 6, true}, StartTapCase{3, 6, false},
                                           StartTapCase{-3, 6, false}, StartTapCase{0, 5, false},
                                           StartTapCase{0, 7, false},
                                           StartTapCase{2.9921875f, 6.984375f, true},
                                           StartTapCase{-2.9921875f, 5.015625f, true},
                                           StartTapCase{0, 4.5f, false},
                                           StartTapCase{3.5f, 6, false}));

TEST_F(GameManagerTest, PressesOnTheTitleBandDuringAGameRestartNothing) {
  run.Click(run.ToScreen({0, 6, 0}));
  const float glideStart = gm().StartMoveTime();
  run.Frame(10);
  run.Click(run.ToScreen({0, 6, 0}));  // while zooming in
  EXPECT_EQ(gm().StartMoveTime(), glideStart);
  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToGame(); }, 200));
  FrameCloseUpExactly();
  FullStroke(1);
  const float score = gm().ScoreStat();
  // The band's world point is now far off screen; press the screen where it used to be.
  run.Click({540, 400});  // on the pail
  run.Click(run.ToScreen({0, 6, 0}));
  EXPECT_TRUE(gm().GameIsStarted());
  EXPECT_EQ(gm().ScoreStat(), score);
  EXPECT_FALSE(gm().ZoomingToGame());
}

// --- Glide timing
// ---------------------------------------------------------------------------------

struct GlideCase {
  float speed;
  int arrivalFrame;   // frames after the one that started the glide
  int sizeDoneFrame;  // first frame showing the final half-height (0: never reached)
};

void PrintTo(const GlideCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class GlideTest : public GameManagerTest, public ::testing::WithParamInterface<GlideCase> {};

// The half-height the glide shows at frame-clock time `now` of a glide begun at `start`: from
// `from` to `to` at 10 units a second, in single precision throughout.
float GlideHalfHeight(float from, float to, float start, float now) {
  const float t = std::clamp((now - start) * 10.0f / (10.41879f - 2.5f), 0.0f, 1.0f);
  return from + (to - from) * t;
}

// The position glides at `_speed` units a second over 5.415025 units; the half-height changes at
// 10 units a second (done after 0.791879 s) and keeps its arrival value when the position is
// faster.
TEST_P(GlideTest, ArrivesWhenThePositionDoes) {
  const GlideCase c = GetParam();
  gm()._speed = c.speed;
  const engine::Vector2 band = run.ToScreen({0, 6, 0});
  run.Push(engine::RawInputEvent::Kind::MouseDown, 0, band);
  run.Frame();
  ASSERT_TRUE(gm().ZoomingToGame());
  const float start = engine::FrameClock::Now();
  run.Push(engine::RawInputEvent::Kind::MouseUp, 0, band);
  std::vector<float> sizes, times;
  std::vector<engine::Camera::Framing> announced;  // where the camera said it would end
  int frames = 0;
  while (gm().ZoomingToGame() && frames < 300) {
    run.Frame();
    ++frames;
    sizes.push_back(run.camera().halfHeight);
    times.push_back(engine::FrameClock::Now());
    if (run.camera().glideEnd) announced.push_back(*run.camera().glideEnd);
  }
  EXPECT_EQ(frames, c.arrivalFrame);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
  // Every frame on the way announced the framing it ends in (to an eighth of a size step, the
  // renderer's size classes); arrived, the camera announces nothing.
  EXPECT_EQ(announced.size(), static_cast<size_t>(c.arrivalFrame - 1));
  for (const engine::Camera::Framing& f : announced) {
    EXPECT_EQ(f.position, GameManager::kGamePosition);
    EXPECT_NEAR(f.halfHeight, run.camera().halfHeight, run.camera().halfHeight * 0.0156f);
  }
  EXPECT_FALSE(run.camera().glideEnd.has_value());
  for (size_t k = 0; k < sizes.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k + 1));
    if (c.sizeDoneFrame > 0 && static_cast<int>(k) + 1 >= c.sizeDoneFrame) {
      EXPECT_EQ(sizes[k], 2.5f);
    } else {
      const float expected = GlideHalfHeight(10.41879f, 2.5f, start, times[k]);
      EXPECT_EQ(sizes[k], expected) << NineDigits(sizes[k], expected);
    }
  }
  const float arrived = run.camera().halfHeight;
  run.Frame(20);
  EXPECT_EQ(run.camera().halfHeight, arrived);

  // Back the same way, timed from the frame the back button is released in.
  const auto rect = engine::UILayout::ScreenRect(run.Object("ButtonBack")->transform());
  ASSERT_TRUE(rect.has_value());
  const engine::Vector2 centre{rect->x + rect->width / 2, rect->y + rect->height / 2};
  run.Push(engine::RawInputEvent::Kind::MouseDown, 0, centre);
  run.Frame();
  run.Push(engine::RawInputEvent::Kind::MouseUp, 0, centre);
  run.Frame();
  ASSERT_TRUE(gm().ZoomingToMain());
  const float back = engine::FrameClock::Now();
  frames = 0;
  while (gm().ZoomingToMain() && frames < 300) {
    run.Frame();
    ++frames;
    if (c.sizeDoneFrame > 0 && frames >= c.sizeDoneFrame) {
      EXPECT_EQ(run.camera().halfHeight, 10.41879f) << "frame " << frames;
    } else {
      const float expected = GlideHalfHeight(2.5f, 10.41879f, back, engine::FrameClock::Now());
      EXPECT_EQ(run.camera().halfHeight, expected)
          << "frame " << frames << ": " << NineDigits(run.camera().halfHeight, expected);
    }
  }
  EXPECT_EQ(frames, c.arrivalFrame);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_FALSE(run.camera().glideEnd.has_value());
  if (c.sizeDoneFrame > 0) {
    EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
  }
}

// Defaults: 1.083005 s for the position (65 frames), 0.791879 s for the half-height (48 frames).
// Ten times the speed: the position arrives after 0.1083 s (7 frames), long before the half-height.
INSTANTIATE_TEST_SUITE_P(Speeds, GlideTest,
                         ::testing::Values(GlideCase{5, 65, 48}, GlideCase{50, 7, 0}),
                         [](const auto& info) {
                           return info.param.speed == 5 ? "Default" : "Fast";
                         });

// The camera stands where the exact close-up put it, not on the game framing: the glide back
// starts from the fixed game framing anyway and follows it frame by frame, in single precision.
TEST_F(GameManagerTest, BackButtonGlideRunsFromTheFixedGameFramingWhereverTheCameraStands) {
  StartGame();
  ASSERT_NE(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  const float start = engine::FrameClock::Now();
  EXPECT_EQ(gm().StartMoveTime(), start);
  EXPECT_EQ(gm().JourneyLength(), 5.41502523f);  // |(0.52, -5.39)|, in single precision
  int frames = 0;
  while (gm().ZoomingToMain() && frames < 200) {
    run.Frame();
    ++frames;
    SCOPED_TRACE("frame " + std::to_string(frames));
    const float now = engine::FrameClock::Now();
    const float t = (now - start) * 5.0f / 5.41502523f;
    const Vector3 position = t >= 1
                                 ? Vector3{0, 0, -10}
                                 : Vector3{0.52f + (0 - 0.52f) * t, -5.39f + (0 + 5.39f) * t, -10};
    EXPECT_EQ(run.camera().transform()->WorldPosition(), position);
    if (frames < 48) {
      const float halfHeight = GlideHalfHeight(2.5f, 10.41879f, start, now);
      EXPECT_EQ(run.camera().halfHeight, halfHeight)
          << NineDigits(run.camera().halfHeight, halfHeight);
    } else {
      EXPECT_EQ(run.camera().halfHeight, 10.41879f);
    }
  }
  EXPECT_EQ(frames, 65);
  EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
}

// The master title comes back with the main screen even when the back button asked for the glide.
TEST_F(GameManagerTest, MasterTitleShowsAtTheEndOfTheBackButtonGlide) {
  gm()._IsMaster = true;
  StartGame();
  run.Object("TitleMaster")->SetActive(false);
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  int frames = 0;
  while (gm().ZoomingToMain() && frames < 200) {
    EXPECT_FALSE(Active("TitleMaster")) << "frame " << frames;
    run.Frame();
    ++frames;
  }
  EXPECT_FALSE(gm().BackToMainScreen());
  EXPECT_TRUE(Active("TitleMaster"));
  EXPECT_FALSE(AnyPanelOpen());
}

// --- Panels
// ---------------------------------------------------------------------------------------

TEST_F(GameManagerTest, OpenPanelFreezesClockAndTouchesButNotTheWallClock) {
  StartGame();
  const float x = run.udder(1)->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.45f, 0}));
  run.Frame();
  const engine::LocalDateTime start = gm().StartGameTime();
  run.Up(0, run.ToScreen({x, -4.5f, 0}));
  run.Frame();
  const float score = gm().ScoreStat();

  ASSERT_TRUE(run.Press(run.Object("ButtonSettings")));
  ASSERT_TRUE(Active("SettingsPanel"));
  const std::string frozen = Text("TimeText")->text;
  run.Frame(120);
  EXPECT_EQ(Text("TimeText")->text, frozen);
  // A stroke attempt behind the panel is not seen.
  const std::vector<float> seen = run.Stroke(1, 2, -3.45f, {-4.5f, -5.0f});
  EXPECT_EQ(run.udder(2)->transform()->localScale.y, 0.4f);
  EXPECT_EQ(gm().ScoreStat(), score);

  ASSERT_TRUE(run.Press(run.Path("SettingsPanel/Card/Close")));
  EXPECT_FALSE(Active("SettingsPanel"));
  run.Frame();
  // The game's time includes the time the panel was open.
  const double seconds = engine::WallClock::Now().SecondsSince(start);
  EXPECT_GT(seconds, 2.0);
  EXPECT_EQ(Text("TimeText")->text, "Time: " + Culture::FormatPattern(seconds, 2) + " s");
  // And strokes count again.
  FullStroke(2);
  EXPECT_GT(gm().ScoreStat(), score);
}

TEST_F(GameManagerTest, GlidePausedByAPanelJumpsAheadWhenItCloses) {
  run.Click(run.ToScreen({0, 6, 0}));
  run.Frame(10);
  ASSERT_TRUE(run.Press(run.Object("ButtonHighScores")));
  const Vector3 paused = run.camera().transform()->WorldPosition();
  run.Frame(90);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), paused);
  EXPECT_TRUE(gm().ZoomingToGame());
  ASSERT_TRUE(run.Press(run.Path("HighScoresPanel/Card/Close")));
  // The glide's clock kept running: more than 1.08 s have passed, so it arrives at once.
  EXPECT_FALSE(gm().ZoomingToGame());
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
}

}  // namespace
