// The play cycle end to end: the game scene as built for players, driven by touches and clicks in
// screen pixels through the engine's input and UI event pass, at a fixed 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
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

namespace {

// The udders' lower limits: the reference height -3.25 minus each udder's offset.
float LowerLimit(int udder) {
  const float offsets[] = {1.876f, 2.177f, 1.827f, 2.058f};
  return -3.25f - offsets[udder - 1];
}
float Factor(int udder) {
  const float factors[] = {0.37313432f, 0.3215434f, 0.38314176f, 0.34013605f};
  return factors[udder - 1];
}
// Where a stroke from y0 stands when the finger is at y: between the limit and the start.
float Clamped(int udder, float y0, float y) {
  float a = y > y0 ? y0 : y;
  return a < LowerLimit(udder) ? LowerLimit(udder) : a;
}
float StretchedScaleY(int udder, float y0, float y) {
  const float s = Factor(udder) * (std::fabs(Clamped(udder, y0, y)) - std::fabs(y0));
  return s > 0.3f ? 0.4f + 0.3f : s + 0.4f;
}
// Milk added by a finished stroke.
float Added(int udder, float y0, float y) {
  const float a = Clamped(udder, y0, y);
  return a < y0 ? (std::fabs(a) - std::fabs(y0)) * (100.0f / 300.0f) : 0.0f;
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
  // A full-length stroke on `udder`, from near the teat's top to well below its lower limit.
  // Returns the milk it should add.
  float FullStroke(int udder, int finger = 0) {
    const std::vector<float> seen = run.Stroke(finger, udder, -3.45f, {-4.1f, -4.9f, -5.7f, -5.9f});
    return Added(udder, seen.front(), seen.back());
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
  const float x1 = run.udder(1)->transform()->WorldPosition().x;
  const engine::Vector2 down = run.ToScreen({x1, -3.45f, 0});
  const float y0 = run.ToWorld(down).y;
  run.Down(0, down);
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
  float expected = Added(1, y0, -5.5f);
  EXPECT_EQ(gm().ScoreStat(), expected);
  EXPECT_EQ(Text("MilkText")->text, Culture::FormatPattern(expected, 2) + "%");
  EXPECT_EQ(Text("MilkText")->text, "0.56%");  // (5.126 - 3.45) / 3, two decimals

  // The clock text counts wall-clock seconds from the touch-down: 90 frames are 1.5 s.
  run.Frame(88);
  EXPECT_EQ(Text("TimeText")->text, "Time: 1.5 s");

  // Alternate the udders until the bucket runs over; every finished stroke moves the milk level.
  int udder = 1, strokes = 1;
  while (gm().ZoomingToMain() == false && strokes < 400) {
    udder = udder % 4 + 1;
    const float add = FullStroke(udder);
    ++strokes;
    expected = expected + add;
    ASSERT_EQ(gm().ScoreStat(), expected) << "stroke " << strokes;
    if (expected > 100) break;
    ASSERT_EQ(MilkY(), -6.6f + expected * 0.004f);
    ASSERT_EQ(Text("MilkText")->text, Culture::FormatPattern(expected, 2) + "%");
  }
  ASSERT_GT(expected, 100.0f);
  EXPECT_GT(strokes, 100);  // a game is real work: each stroke adds well under 1 %

  // The stroke that passed 100 % ended the game.
  EXPECT_EQ(gm().EndGameTime(), engine::WallClock::Now());
  EXPECT_EQ(Text("MilkText")->text, "100%");
  EXPECT_EQ(MilkY(), -6.2f);
  EXPECT_TRUE(gm().ZoomingToMain());
  EXPECT_FALSE(gm().GameIsStarted());
  EXPECT_TRUE(gm().GameIsPrepared());
  EXPECT_EQ(gm().TouchedObject(0), run.udder(udder))
      << "the slot keeps its udder until the next game";

  // The glide back ends on the main screen.
  ASSERT_TRUE(run.FrameUntil([&] { return !gm().ZoomingToMain(); }, 200));
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
  EXPECT_FALSE(gm().GameIsPrepared());
  ExpectMainScreenObjects();
  EXPECT_FALSE(Active("TitleMaster"));
  EXPECT_NE(std::find(run.log.begin(), run.log.end(), "is True"), run.log.end());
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
    {"finger without a slot", [](SceneRun&) {}, 12, 2, -3.5f},
    {"slid onto the udder after landing beside it", [](SceneRun&) {}, 0, 2, -2.95f},
};

void PrintTo(const NoStrokeCase& c, std::ostream* os) { *os << c.name; }

class NoStrokeTest : public GameManagerTest, public ::testing::WithParamInterface<NoStrokeCase> {};

TEST_P(NoStrokeTest, TouchStretchesNothingAndAddsNothing) {
  const NoStrokeCase& c = GetParam();
  run.StartGame();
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
  run.StartGame();
  const float first = FullStroke(1);
  EXPECT_EQ(gm().LastUdderName(), "Udder1");
  FullStroke(1);  // refused
  EXPECT_EQ(gm().ScoreStat(), first);
  const float second = FullStroke(2);
  EXPECT_EQ(gm().ScoreStat(), first + second);
  const float third = FullStroke(1);  // allowed again after another udder
  EXPECT_EQ(gm().ScoreStat(), first + second + third);
}

// --- Stretch, flow and clamping -----------------------------------------------------------------

struct StrokeCase {
  const char* name;
  int udder;
  float from;
  std::vector<float> path;  // moves; the last one is where the finger lifts
  std::vector<bool> flows;  // milk stream after each move
};

const StrokeCase kStrokes[] = {
    {"ends exactly at its start", 2, -3.5f, {-4.2f, -3.5f}, {true, false}},
    {"ends above its start", 3, -3.6f, {-4.0f, -3.3f}, {true, false}},
    {"below the lower limit counts to the limit",
     1,
     -3.5f,
     {-5.0f, -5.6f, -5.8f, -5.8f},
     {true, true, false, false}},
    {"short pull stays under the stretch cap", 2, -3.5f, {-3.8f, -3.8f}, {true, false}},
    {"long pull is capped", 4, -3.4f, {-4.6f, -5.0f}, {true, true}},
    {"moving back up stops the milk", 3, -3.4f, {-4.0f, -3.9f, -4.3f}, {true, false, true}},
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

class StrokeTest : public GameManagerTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTest, StretchFlowAndScoreFollowTheClampedHeight) {
  const StrokeCase& c = GetParam();
  run.StartGame();
  engine::SceneObject* u = run.udder(c.udder);
  const float x = u->transform()->WorldPosition().x;
  const engine::Vector2 downPx = run.ToScreen({x, c.from, 0});
  const float y0 = run.ToWorld(downPx).y;
  run.Down(0, downPx);
  run.Frame();
  // The frame in which a stroke begins shows the udder at rest, without milk.
  EXPECT_EQ(gm().ActualUdderName(), u->name);
  EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, 0.4f, 1}));
  EXPECT_FALSE(MilkFlows(u));

  float y = y0;
  for (size_t i = 0; i < c.path.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    const engine::Vector2 px = run.ToScreen({x, c.path[i], 0});
    y = run.ToWorld(px).y;
    const bool last = i + 1 == c.path.size();
    if (last)
      run.Up(0, px);
    else
      run.Move(0, px);
    run.Frame();
    if (!last) {
      EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, StretchedScaleY(c.udder, y0, y), 1}));
      EXPECT_EQ(MilkFlows(u), c.flows[i]);
    }
  }
  // Lifted: back at rest, no milk, and only the clamped length counts.
  EXPECT_EQ(u->transform()->localScale, (Vector3{0.35f, 0.4f, 1}));
  EXPECT_FALSE(MilkFlows(u));
  EXPECT_EQ(gm().ScoreStat(), Added(c.udder, y0, y));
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
  run.StartGame();
  // A pull far past the threshold shows the cap, 0.4 + 0.3 added in single precision.
  engine::SceneObject* u = run.udder(4);
  const float x = u->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.4f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -5.2f, 0}));
  run.Frame();
  EXPECT_EQ(u->transform()->localScale.y, 0.70000005f);
  // Lifted below the limit: the stroke is worth exactly (|limit| - |y0|) / 3 percent.
  const float y0 = run.ToWorld(run.ToScreen({x, -3.4f, 0})).y;
  run.Up(0, run.ToScreen({x, -5.9f, 0}));
  run.Frame();
  EXPECT_EQ(gm().ScoreStat(), (5.308f - std::fabs(y0)) * 0.33333334f);
  EXPECT_NEAR(gm().ScoreStat(), (5.308f - 3.4f) / 3.0f, 0.002f);
}

// --- Back button ---------------------------------------------------------------------------------

class BackButtonTest : public GameManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BackButtonTest, GlidesBackToTheMainScreenWithoutAnEndPanel) {
  const bool playing = GetParam();
  run.StartGame();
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
  run.StartGame();
  EXPECT_EQ(gm().ScoreStat(), 0.0f);
  EXPECT_EQ(gm().LastUdderName(), "");
}

INSTANTIATE_TEST_SUITE_P(States, BackButtonTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Playing" : "Ready"; });

// --- Play again
// -----------------------------------------------------------------------------------

class PlayAgainTest : public GameManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayAgainTest, StartsTheNextGameStraightFromAnEndPanel) {
  run.StartGame();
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
  run.Push(engine::RawInputEvent::Kind::MouseUp, 0, band);
  std::vector<float> sizes;
  int frames = 0;
  while (gm().ZoomingToGame() && frames < 300) {
    run.Frame();
    ++frames;
    sizes.push_back(run.camera().halfHeight);
  }
  EXPECT_EQ(frames, c.arrivalFrame);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kGamePosition);
  for (int k = 1; k <= frames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    if (c.sizeDoneFrame > 0 && k >= c.sizeDoneFrame)
      EXPECT_EQ(sizes[static_cast<size_t>(k - 1)], 2.5f);
    else
      EXPECT_NEAR(sizes[static_cast<size_t>(k - 1)],
                  10.41879f - 10.0f * static_cast<float>(k) / 60.0f, 1e-4f);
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
  frames = 0;
  while (gm().ZoomingToMain() && frames < 300) {
    run.Frame();
    ++frames;
  }
  EXPECT_EQ(frames, c.arrivalFrame);
  EXPECT_EQ(run.camera().transform()->WorldPosition(), GameManager::kStartPosition);
  if (c.sizeDoneFrame > 0)
    EXPECT_EQ(run.camera().halfHeight, GameManager::kStartSize);
  else
    EXPECT_NEAR(run.camera().halfHeight, 2.5f + 10.0f * static_cast<float>(frames) / 60.0f, 1e-4f);
}

// Defaults: 1.083005 s for the position (65 frames), 0.791879 s for the half-height (48 frames).
// Ten times the speed: the position arrives after 0.1083 s (7 frames), long before the half-height.
INSTANTIATE_TEST_SUITE_P(Speeds, GlideTest,
                         ::testing::Values(GlideCase{5, 65, 48}, GlideCase{50, 7, 0}),
                         [](const auto& info) {
                           return info.param.speed == 5 ? "Default" : "Fast";
                         });

// --- Panels
// ---------------------------------------------------------------------------------------

TEST_F(GameManagerTest, OpenPanelFreezesClockAndTouchesButNotTheWallClock) {
  run.StartGame();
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
