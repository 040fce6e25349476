// Faults found playing the game as a new player would, each pinned by the check that caught it:
// buttons over the teats, a bare strip during the glide back, a second finger the UI ignored, a
// held teat that outlived its game, and main-screen texts without a backing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Collider.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/SvgInfo.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "game/GameManager.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using gametest::SceneRun;

namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
  return out.str();
}

// --- Buttons over the teats ----------------------------------------------------------------------

struct Shape {
  int width, height;
};

class ButtonsClearOfTheTeatsTest : public ::testing::TestWithParam<Shape> {};

// Every control showing during a game, against every udder's touch box as the close-up frames
// it: a tap on a control must never also start a stroke.
TEST_P(ButtonsClearOfTheTeatsTest, NoControlOverlapsAnUddersCollider) {
  const Shape shape = GetParam();
  SceneRun run("GameScene", shape.width, shape.height);
  run.Frame();
  run.StartGame();

  std::vector<Rect> teats;
  for (int i = 1; i <= 4; ++i) {
    const Rect world = run.udder(i)->GetComponent<engine::BoxCollider>()->WorldBounds();
    const Vector2 a = run.ToScreen({world.x, world.y, 0});
    const Vector2 b = run.ToScreen({world.x + world.width, world.y + world.height, 0});
    teats.push_back(
        {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)});
  }
  int controls = 0;
  for (const engine::UINode& node : engine::UILayout::Layout()) {
    engine::SceneObject* go = node.transform->object();
    if (!go->GetComponent<engine::Button>() && !go->GetComponent<engine::Toggle>()) continue;
    ++controls;
    for (size_t i = 0; i < teats.size(); ++i) {
      EXPECT_FALSE(Overlap(node.pixels, teats[i]))
          << go->name << " " << Describe(node.pixels) << " covers Udder" << i + 1 << " "
          << Describe(teats[i]);
    }
  }
  EXPECT_EQ(controls, 4) << "settings, high scores, sound and back";
}

INSTANTIATE_TEST_SUITE_P(ScreenShapes, ButtonsClearOfTheTeatsTest,
                         ::testing::Values(Shape{540, 960}, Shape{1080, 2340}, Shape{1536, 2048},
                                           Shape{2048, 1536}, Shape{720, 1280}, Shape{1080, 2250},
                                           Shape{1440, 3200}, Shape{1200, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// --- The scenery behind every framing of a glide -------------------------------------------------

// A sprite's rectangle in world units: its picture's natural size (or drawSize) around its pivot.
std::optional<Rect> SpriteBounds(const engine::SceneObject* go) {
  const auto* sprite = go->GetComponent<engine::Sprite>();
  if (!sprite) return std::nullopt;
  Vector2 size = sprite->drawSize;
  if (size.x == 0 || size.y == 0) {
    std::ifstream in(engine::Resources::Path(sprite->picture.path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<engine::SvgInfo> svg = engine::SvgInfo::Parse(text.str());
    if (!svg) return std::nullopt;
    size = {svg->width / sprite->picture.pixelsPerUnit,
            svg->height / sprite->picture.pixelsPerUnit};
  }
  const Vector3 scale = go->transform()->localScale;
  size = {size.x * std::abs(scale.x), size.y * std::abs(scale.y)};
  const Vector3 p = go->transform()->WorldPosition();
  return Rect{p.x - sprite->picture.pivot.x * size.x, p.y - sprite->picture.pivot.y * size.y,
              size.x, size.y};
}

bool Inside(Vector2 p, const Rect& r) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

TEST(GlideSceneryTest, EveryFramingOfBothGlidesLiesOnTheScenery) {
  SceneRun run("GameScene", 540, 960);
  run.Frame();
  // The backdrop: the sky and the ground pieces under everything else.
  std::vector<Rect> backdrop;
  for (const char* name : {"Sky", "Hills", "Meadow"})
    if (const engine::SceneObject* go = run.Object(name))
      if (auto r = SpriteBounds(go)) backdrop.push_back(*r);
  ASSERT_GE(backdrop.size(), 2u);

  int frames = 0;
  auto checkView = [&](const char* glide) {
    const Rect px = run.camera().PixelRect();
    // A grid over the view, edges and corners included.
    for (int i = 0; i <= 8; ++i) {
      for (int j = 0; j <= 16; ++j) {
        const Vector3 w =
            run.camera().ScreenToWorld({px.x + px.width * static_cast<float>(i) / 8,
                                        px.y + px.height * static_cast<float>(j) / 16, 0});
        const bool covered = std::any_of(backdrop.begin(), backdrop.end(), [&](const Rect& r) {
          return Inside({w.x, w.y}, r);
        });
        if (!covered) {
          ADD_FAILURE() << glide << " frame " << frames << ": bare at (" << w.x << ", " << w.y
                        << "), half-height " << run.camera().halfHeight;
          return false;
        }
      }
    }
    ++frames;
    return true;
  };

  run.Click(run.ToScreen({0, 6, 0}));
  while (run.gm().ZoomingToGame() && frames < 200) {
    if (!checkView("in")) return;
    run.Frame();
  }
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  while (run.gm().ZoomingToMain() && frames < 400) {
    if (!checkView("back")) return;
    run.Frame();
  }
  EXPECT_FALSE(run.gm().ZoomingToMain());
  EXPECT_GT(frames, 100) << "both glides were looked at frame by frame";
}

// --- A second finger on the UI -------------------------------------------------------------------

// A stroke under way on one finger; finger 1 then taps a control.
void HoldATeat(SceneRun& run, int udderIndex = 2) {
  const float x = run.udder(udderIndex)->transform()->WorldPosition().x;
  run.Down(0, run.ToScreen({x, -3.45f, 0}));
  run.Frame();
  run.Move(0, run.ToScreen({x, -4.2f, 0}));
  run.Frame();
}

void TapWithSecondFinger(SceneRun& run, engine::SceneObject* control) {
  const std::optional<Rect> r = engine::UILayout::ScreenRect(control->transform());
  ASSERT_TRUE(r.has_value());
  const Vector2 centre{r->x + r->width / 2, r->y + r->height / 2};
  run.Down(1, centre);
  run.Frame();
  run.Up(1, centre);
  run.Frame();
}

TEST(SecondFingerTest, ControlsAnswerAFingerWhileAnotherHoldsATeat) {
  struct Case {
    const char* control;
    bool (*answered)(SceneRun&);
  };
  const Case cases[] = {
      {"ButtonBack", [](SceneRun& r) { return r.gm().ZoomingToMain(); }},
      {"ButtonSound",
       [](SceneRun& r) { return r.Object("ButtonSound")->GetComponent<engine::Toggle>()->IsOn(); }},
      {"ButtonSettings", [](SceneRun& r) { return r.Object("SettingsPanel")->IsActiveSelf(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    SceneRun run("GameScene", 540, 960);
    run.Frame();
    run.StartGame();
    HoldATeat(run);
    ASSERT_EQ(run.gm().ActualUdderName(), "Udder2");
    ASSERT_FALSE(c.answered(run));
    TapWithSecondFinger(run, run.Object(c.control));
    EXPECT_TRUE(c.answered(run));
  }
}

// --- A held teat when the game is left -----------------------------------------------------------

TEST(HeldTeatTest, BackDuringAStrokeLetsTheTeatGoForTheMainScreenAndTheNextGame) {
  SceneRun run("GameScene", 540, 960);
  run.Frame();
  run.StartGame();
  engine::SceneObject* udder = run.udder(2);
  auto* stream = udder->GetComponent<engine::Line>();
  std::vector<engine::AudioSource*> audio =
      run.Object("Audio")->GetComponents<engine::AudioSource>();
  engine::AudioSource* milk = audio.at(2);
  HoldATeat(run);
  ASSERT_GT(udder->transform()->localScale.y, 0.4f);
  ASSERT_TRUE(stream->IsEnabled());
  ASSERT_TRUE(milk->IsPlaying());

  auto expectLetGo = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(udder->transform()->localScale, Vector3(0.35f, 0.4f, 1));
    EXPECT_FALSE(stream->IsEnabled());
    EXPECT_FALSE(milk->IsPlaying());
    EXPECT_EQ(run.gm().ActualUdderName(), "");
    EXPECT_EQ(run.gm().TouchedObject(0), nullptr);
  };
  TapWithSecondFinger(run, run.Object("ButtonBack"));
  ASSERT_TRUE(run.gm().ZoomingToMain());
  expectLetGo("pressing back");
  ASSERT_TRUE(run.FrameUntil([&] { return !run.gm().ZoomingToMain(); }, 200));
  expectLetGo("on the main screen");
  EXPECT_EQ(run.gm().ScoreStat(), 0.0f) << "the abandoned stroke added nothing";

  // The finger that held the teat lifts on the main screen; the next game starts clean and the
  // same teat can be milked first.
  run.Up(0, run.ToScreen({udder->transform()->WorldPosition().x, -4.2f, 0}));
  run.Frame();
  run.StartGame();
  expectLetGo("in the next game");
  run.Stroke(0, 2, -3.45f, {-4.0f, -4.5f});
  EXPECT_EQ(run.gm().LastUdderName(), "Udder2");
  EXPECT_GT(run.gm().ScoreStat(), 0.0f);
}

// A second finger opens a panel during a stroke and the first lifts while it is open: the
// frozen touch processing never sees that lift, so the stroke must not wait for it.
TEST(HeldTeatTest, APanelOpenedDuringAStrokeLetsTheTeatGo) {
  for (const char* button : {"ButtonSettings", "ButtonHighScores"}) {
    SCOPED_TRACE(button);
    SceneRun run("GameScene", 540, 960);
    run.Frame();
    run.StartGame();
    engine::SceneObject* udder = run.udder(2);
    engine::AudioSource* milk = run.Object("Audio")->GetComponents<engine::AudioSource>().at(2);
    HoldATeat(run);
    TapWithSecondFinger(run, run.Object(button));
    engine::SceneObject* panel =
        run.Object(std::string(button) == "ButtonSettings" ? "SettingsPanel" : "HighScoresPanel");
    ASSERT_TRUE(panel->IsActiveSelf());
    run.Up(0, run.ToScreen({udder->transform()->WorldPosition().x, -4.2f, 0}));
    run.Frame();
    panel->SetActive(false);
    run.Frame();
    EXPECT_EQ(udder->transform()->localScale, Vector3(0.35f, 0.4f, 1));
    EXPECT_FALSE(udder->GetComponent<engine::Line>()->IsEnabled());
    EXPECT_FALSE(milk->IsPlaying());
    // The game goes on: the next stroke starts.
    const float x = run.udder(3)->transform()->WorldPosition().x;
    run.Down(0, run.ToScreen({x, -3.45f, 0}));
    run.Frame();
    EXPECT_EQ(run.gm().ActualUdderName(), "Udder3");
  }
}

// --- Backings of the main-screen texts -----------------------------------------------------------

TEST(MainScreenTextsTest, LastAndBestTimeSitOnTheInGameTextsBacking) {
  SceneRun run("GameScene", 540, 960);
  run.Frame();
  const auto* inGame = run.Object("TimeText")->GetComponent<engine::Image>();
  ASSERT_NE(inGame, nullptr);
  for (const char* name : {"LastTimeText", "BestTimeText"}) {
    SCOPED_TRACE(name);
    engine::SceneObject* go = run.Object(name);
    const auto* text = go->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr) << "the controller's reference stays on the text";
    const auto* backing = go->GetComponent<engine::Image>();
    ASSERT_NE(backing, nullptr);
    EXPECT_TRUE(backing->picture.empty());
    EXPECT_EQ(backing->color, inGame->color);
    EXPECT_EQ(backing->cornerRadius, inGame->cornerRadius);
    EXPECT_FALSE(backing->blocksClicks) << "a tap there still reaches the farm";
    EXPECT_TRUE(backing->IsEnabled());
  }
  // The backings go with the texts when a game begins and come back with the main screen.
  run.StartGame();
  for (const char* name : {"LastTimeText", "BestTimeText"})
    EXPECT_FALSE(run.Object(name)->GetComponent<engine::Image>()->IsEnabled()) << name;
  ASSERT_TRUE(run.Press(run.Object("ButtonBack")));
  ASSERT_TRUE(run.FrameUntil([&] { return !run.gm().ZoomingToMain(); }, 200));
  for (const char* name : {"LastTimeText", "BestTimeText"})
    EXPECT_TRUE(run.Object(name)->GetComponent<engine::Image>()->IsEnabled()) << name;
}

// What the player sees: the letters' surroundings inside each backing are dark at the rails and
// on the meadow alike, and the two backings stand apart.
TEST(MainScreenTextsTest, BackingsDarkenWhatIsBehindTheLettersAndStandApart) {
  SceneRun run("GameScene", 540, 960, true);
  run.Frame();
  ASSERT_TRUE(run.Screenshot("main_screen_texts_540x960.png"));
  const engine::PixelImage img = run.renderer()->ReadPixels();
  std::vector<Rect> backings;
  for (const char* name : {"LastTimeText", "BestTimeText"}) {
    SCOPED_TRACE(name);
    const std::optional<Rect> r = engine::UILayout::ScreenRect(run.Object(name)->transform());
    ASSERT_TRUE(r.has_value());
    backings.push_back(*r);
    // Down the backing's left and right margins, clear of the rounded corners and the letters.
    for (float fx : {0.04f, 0.96f}) {
      for (float fy : {0.3f, 0.5f, 0.7f}) {
        const int x = static_cast<int>(r->x + r->width * fx);
        const int y = static_cast<int>(r->y + r->height * fy);
        const auto p = img.AtBottomLeft(x, y);
        const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
        EXPECT_LT(luma, 110) << "at (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_FALSE(Overlap(backings[0], backings[1]))
      << Describe(backings[0]) << " and " << Describe(backings[1]);
}

}  // namespace
