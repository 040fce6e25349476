// Scripted input: touch phases frame by frame, clicks and presses through the UI, and the
// parser's handling of bad lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Popup.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/UiEventPass.h"

namespace engine {
namespace {

// What finger `id` looks like in the current frame, if present.
std::optional<Touch> FindTouch(int id) {
  // A finger without a touch in this frame gives no value, which the phase test uses to check that
  // a lifted finger is gone.
  for (const Touch& t : Input::Touches())
    if (t.fingerId == id) return t;
  return std::nullopt;
}

TEST(InputScriptPhasesTest, TouchesGetTheRightPhaseEachFrame) {
  Runtime rt;
  rt.SetScreen(540, 960, 96);
  InputScript s = InputScript::Parse(
      "0 down 1 100 200\n"
      "2 move 1 110 215\n"
      "4 up 1 120 220\n"
      "6 down 2 50 60\n"
      "6 up 2 55 65   # down and up in one frame\n"
      "8 down 3 10 10\n"
      "9 cancel 3\n");
  struct Expect {
    int frame, finger;
    std::optional<FingerPhase> phase;
    Vector2 position, delta;
  };
  // The rows must stay in frame order, because one cursor walks them alongside the frames. The
  // movement is measured from the previous position: finger 1 goes from (100, 200) to (110, 215),
  // so frame 2 expects (10, 15). Finger 2 goes down and up in frame 6, yet the lift shows only in
  // frame 7, so that neither phase is lost.
  const std::vector<Expect> expected = {
      {0, 1, FingerPhase::Down, {100, 200}, {0, 0}},
      {1, 1, FingerPhase::Held, {100, 200}, {0, 0}},
      {2, 1, FingerPhase::Moved, {110, 215}, {10, 15}},
      {3, 1, FingerPhase::Held, {110, 215}, {0, 0}},
      {4, 1, FingerPhase::Up, {120, 220}, {10, 5}},
      {5, 1, std::nullopt, {}, {}},
      {6, 2, FingerPhase::Down, {50, 60}, {0, 0}},
      {7, 2, FingerPhase::Up, {55, 65}, {5, 5}},
      {8, 2, std::nullopt, {}, {}},
      {8, 3, FingerPhase::Down, {10, 10}, {0, 0}},
      {9, 3, FingerPhase::Cancelled, {10, 10}, {0, 0}},
      {10, 3, std::nullopt, {}, {}},
  };
  size_t next = 0;
  for (int frame = 0; frame <= 10; ++frame) {
    // Events are queued before the frame starts, so the frame with the same number is the one that
    // sees them.
    s.Feed(frame, rt.input());
    rt.RunFrame([&] {
      for (; next < expected.size() && expected[next].frame == frame; ++next) {
        const Expect& e = expected[next];
        SCOPED_TRACE("frame " + std::to_string(frame) + " finger " + std::to_string(e.finger));
        const auto t = FindTouch(e.finger);
        // A failed assertion leaves only this callback. The cursor then stays on an old row that
        // no later frame matches, so the count after the loop fails as well.
        ASSERT_EQ(t.has_value(), e.phase.has_value());
        if (!t) continue;
        EXPECT_EQ(t->phase, *e.phase);
        EXPECT_EQ(t->position, e.position);
        EXPECT_EQ(t->movement, e.delta);
      }
    });
  }
  // Proves that every row was reached and none was silently skipped.
  EXPECT_EQ(next, expected.size());
}

TEST(InputScriptPhasesTest, WorldPositionsGoThroughTheMainCamera) {
  Runtime rt;
  rt.SetScreen(540, 960, 96);
  SceneObject* camObj = SceneObject::Create("Cam");
  camObj->transform()->localPosition = {0, 0, -10};
  auto* cam = camObj->AddComponent<Camera>();
  cam->isMain = true;
  cam->halfHeight = 5;
  InputScript s = InputScript::Parse("0 down 0 world 1 2\n");
  s.Feed(0, rt.input());
  rt.RunFrame();
  const auto t = FindTouch(0);
  ASSERT_TRUE(t);
  // The 960 pixel height shows 10 world units, which is 96 pixels a unit. World (1, 2) is thus 96
  // right of and 192 above the centre at (270, 480).
  EXPECT_NEAR(t->position.x, 270 + 96, 1e-3f);
  EXPECT_NEAR(t->position.y, 480 + 192, 1e-3f);
}

// A bad line of a megabyte of binary bytes still gives one short, readable line of warning.
TEST(InputScriptParseTest, WarningsAreCutShortWithTheirBytesEscaped) {
  std::vector<std::string> logged;
  auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) logged.emplace_back(line);
  });
  // The valid click at the front makes the parser stop at the extra word, so the warning quotes
  // only the junk and not the whole line.
  std::string junk = "3 click 1 2 \xff\xfe\x01\\";
  junk += std::string(1 << 20, '\x80');
  std::vector<std::string> errors;
  InputScript::Parse(junk + "\n3 fly\x07\n3 key \x1b[A\n", &errors);
  Log::SetSink(std::move(old));
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].rfind("input script line 1: unexpected '\\xff\\xfe\\x01\\\\\\x80", 0), 0u)
      << logged[0];
  // The length is that of the quoted word before cutting: 4 bytes here plus 1048576 repeated ones.
  EXPECT_NE(logged[0].find("... (1048580 bytes)'"), std::string::npos) << logged[0].substr(0, 400);
  EXPECT_NE(logged[1].find("unknown event 'fly\\x07'"), std::string::npos) << logged[1];
  EXPECT_NE(logged[2].find("unknown key '\\x1b[A'"), std::string::npos) << logged[2];
  for (const std::string& line : logged) {
    // An escaped byte takes four characters, so the limit has to hold after escaping. The loop
    // below accepts printable ASCII alone.
    EXPECT_LT(line.size(), 400u);
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(c);
  }
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_LT(errors[0].size(), 400u);
}

// Every click of a crowded frame goes in with one Feed, and its release with the next, in script
// order (releasing them one by one used to cost time quadratic in their number; see the bench).
TEST(InputScriptPhasesTest, AFrameOfManyClicksIsFedWholeAndReleasedInOrder) {
  constexpr int kClicks = 50000;
  std::string text;
  for (int i = 0; i < kClicks; ++i) text += "3 click " + std::to_string(i) + " 7\n";
  text += "4 click -1 -1\n";
  InputScript s = InputScript::Parse(text);
  // Two separate states keep what each call queued apart, and neither begins a frame that would
  // consume its queue.
  InputState pressed, released;
  s.Feed(3, pressed);
  // A click is queued as a move followed by a press, so click i sits at 2i and 2i + 1.
  ASSERT_EQ(pressed.queued().size(), 2u * kClicks);
  for (int i = 0; i < kClicks; ++i) {
    ASSERT_EQ(pressed.queued()[2 * static_cast<std::size_t>(i)].kind,
              RawInputEvent::Kind::MouseMove);
    ASSERT_EQ(pressed.queued()[2 * static_cast<std::size_t>(i) + 1].kind,
              RawInputEvent::Kind::MouseDown);
    ASSERT_EQ(pressed.queued()[2 * static_cast<std::size_t>(i) + 1].position,
              (Vector2{float(i), 7}));
  }
  s.Feed(4, released);
  // Each release is a single event, so 50000 of them fill indexes 0 to 49999. The move and press
  // of the new click follow at 50000 and 50001.
  ASSERT_EQ(released.queued().size(), kClicks + 2u) << "the releases, then frame 4's own click";
  for (int i = 0; i < kClicks; ++i) {
    ASSERT_EQ(released.queued()[i].kind, RawInputEvent::Kind::MouseUp);
    ASSERT_EQ(released.queued()[i].position, (Vector2{float(i), 7}));
  }
  EXPECT_EQ(released.queued()[kClicks + 1].kind, RawInputEvent::Kind::MouseDown);
}

TEST(InputScriptParseTest, BadLinesAreReportedWithTheirNumberAndSkipped) {
  std::vector<std::string> errors;
  std::vector<std::string> logged;
  // Capturing the log keeps the expected warnings out of the test output and lets their number be
  // compared with the returned errors.
  auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) logged.emplace_back(line);
  });
  const InputScript s = InputScript::Parse(
      "# a comment line\n"
      "\n"
      "x down 0 1 2\n"       // 3: bad frame
      "-1 click 1 2\n"       // 4: negative frame
      "3 down 12 1 2\n"      // 5: finger out of range
      "3 down 0 1\n"         // 6: missing coordinate
      "3 fly 0 1 2\n"        // 7: unknown event
      "3 text \"unclosed\n"  // 8: unclosed text
      "3 key space\n"        // 9: unknown key
      "3 click world 1\n"    // 10: world needs two numbers
      "3 click 1 2 3\n"      // 11: extra word
      "3 press\n"            // 12: no path
      "4 click 10.5 20\n"    // good
      "5 text \"a # \\\"b\\\"\"  # typed text keeps its hash\n"
      "6 key back\n"
      "7 press Canvas/Some Button\n"
      "1 cancel 4\n",
      &errors);
  Log::SetSink(std::move(old));
  std::vector<int> lines;
  lines.reserve(errors.size());
  // Skips the five characters in front of the line number; the conversion then stops at the first
  // character that is not a digit.
  for (const std::string& e : errors) lines.push_back(std::stoi(e.substr(5)));
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(logged.size(), errors.size());
  // Only the five good lines become events. The cancel stands last in the script but has the
  // lowest frame, so it comes first.
  ASSERT_EQ(s.events().size(), 5u);
  EXPECT_EQ(s.events()[0].kind, ScriptEvent::Kind::Cancel) << "events are ordered by frame";
  EXPECT_EQ(s.events()[1].position, (Vector2{10.5f, 20}));
  // A hash inside quotes is text and the escaped quotes lose their backslashes, while the comment
  // after the closing quote is dropped.
  EXPECT_EQ(s.events()[2].text, "a # \"b\"");
  EXPECT_EQ(s.events()[3].key, Key::Escape);
  EXPECT_EQ(s.events()[4].path, "Canvas/Some Button");
}

// Found by fuzzing: a click on the last representable frame would be released one frame past it.
TEST(InputScriptParseTest, TheLastRepresentableFrameIsRefusedAndTheOneBeforeItPlaysWhole) {
  std::vector<std::string> errors;
  auto old = Log::SetSink([](LogLevel, std::string_view) {});
  const InputScript refused = InputScript::Parse("9223372036854775807 click 1 2\n", &errors);
  Log::SetSink(std::move(old));
  EXPECT_TRUE(refused.events().empty());
  ASSERT_EQ(errors.size(), 1u);
  // The limit is one below the largest signed 64-bit number, which leaves room for the frame that
  // carries the release.
  EXPECT_NE(errors[0].find("from 0 to 9223372036854775806"), std::string::npos) << errors[0];

  InputScript last = InputScript::Parse("9223372036854775806 click 1 2\n");
  ASSERT_EQ(last.events().size(), 1u);
  InputState input;
  last.Feed(9223372036854775806, input);
  // Queued events become readable only once a frame begins, so each feed needs its own call before
  // the button is checked.
  input.BeginFrame();
  EXPECT_TRUE(input.buttonDown());
  // The script has no event for this frame; the feed only delivers the release still owed from the
  // click.
  last.Feed(9223372036854775807, input);
  input.BeginFrame();
  EXPECT_TRUE(input.buttonUp());
}

// Counts what game code sees of the primary button.
class PressProbe : public ComponentT<PressProbe> {
 public:
  static constexpr const char* kTypeName = "PressProbe";
  int worldPresses = 0;
  bool escapeSeen = false;
  void OnFrame() override {
    // Adds one for each frame that reports a new press. A press taken by the UI must not show up
    // here.
    if (Input::PrimaryPressed()) ++worldPresses;
    if (Input::KeyPressed(Key::Escape)) escapeSeen = true;
  }
};

class UiClickTest : public ::testing::Test {
 protected:
  UiClickTest() : events(rt) {
    rt.SetScreen(540, 960, 96);
    // Popups are reached through static calls and are not part of this runtime, so one left by an
    // earlier test would swallow the clicks.
    MessagePopup::Clear();
    probe = SceneObject::Create("Probe")->AddComponent<PressProbe>();
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>()->fitCameraViewport = false;
    // A 400 x 200 button at the centre of the reference canvas (200 x 100 pixels here).
    button = SceneObject::Create("Button", canvas->transform());
    button->transform()->rect.extraSize = {400, 200};
    button->AddComponent<Image>();
    button->AddComponent<Button>()->onClick = [this] { ++clicks; };
    field = SceneObject::Create("Field", canvas->transform());
    // At half scale this is 300 pixels from the centre, and the field is 50 pixels high, so it
    // stays clear of the button.
    field->transform()->rect.anchoredPosition = {0, -600};
    field->transform()->rect.extraSize = {600, 100};
    field->AddComponent<InputField>();
  }
  // Script frames are compared with the runtime's running count, so a second call in a test must
  // name frames that have not passed yet. The script lives only for this call, so the run has to
  // include the frame after a click, or its release would never be fed.
  void Run(const std::string& script, int frames) {
    InputScript s = InputScript::Parse(script);
    for (int f = 0; f < frames; ++f) {
      s.Feed(rt.frameCount(), rt.input());
      rt.RunFrame();
    }
  }
  // Declared before the event pass, which is built from it; members are built in this order and
  // destroyed in reverse.
  Runtime rt;
  UiEventPass events;
  PressProbe* probe = nullptr;
  SceneObject* button = nullptr;
  SceneObject* field = nullptr;
  int clicks = 0;
};

TEST_F(UiClickTest, ClickOnAButtonClicksItAndIsHiddenFromTheWorld) {
  // The button covers x 170 to 370 and y 430 to 530, so this point is its centre.
  Run("1 click 270 480\n", 4);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(probe->worldPresses, 0);
}

TEST_F(UiClickTest, ClickBesideTheButtonReachesTheWorldOnly) {
  Run("1 click 20 900\n", 4);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->worldPresses, 1);
}

TEST_F(UiClickTest, PressReleasedOutsideTheButtonDoesNotClick) {
  // The press starts on the button, but the finger has left it by the time it lifts, and the place
  // of release decides.
  Run("1 down 0 270 480\n2 move 0 20 20\n3 up 0 20 20\n", 5);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiClickTest, TouchTapClicksLikeTheMouse) {
  // The lift is two pixels away from the press yet still inside the button, so a small slip does
  // not spoil a tap.
  Run("1 down 0 270 480\n3 up 0 272 482\n", 5);
  EXPECT_EQ(clicks, 1);
}

// Each finger clicks on its own: a second finger's tap works while the first is held elsewhere,
// and only the first finger's press counts as the world's primary press.
TEST_F(UiClickTest, SecondFingerClicksWhileTheFirstIsHeld) {
  // Finger 2 presses the same spot as finger 1 but is cancelled, so of the two only finger 1 adds
  // a click.
  Run("1 down 0 20 900\n3 down 1 270 480\n4 up 1 270 480\n6 down 2 270 480\n7 cancel 2\n"
      "9 up 0 20 900\n",
      11);
  EXPECT_EQ(clicks, 1) << "the cancelled tap does not click";
  EXPECT_EQ(probe->worldPresses, 1);
}

TEST_F(UiClickTest, AFingerClicksOnlyWhatItPressedAndReleasedOn) {
  // Finger 1 presses the button and finger 0 lifts over it: neither is a click.
  Run("1 down 0 20 900\n2 down 1 270 480\n3 move 0 270 480\n4 move 1 20 20\n5 up 0 270 480\n"
      "6 up 1 20 20\n",
      8);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiClickTest, PressByPathClicksTheObjectsCentreAndFocusesFields) {
  // Typed text goes to the focused field, so the press on the field has to come before it.
  Run("1 press Canvas/Button\n3 press Canvas/Field\n5 text \"Ann\"\n", 7);
  EXPECT_EQ(clicks, 1);
  auto* f = field->GetComponent<InputField>();
  EXPECT_TRUE(f->IsFocused());
  EXPECT_EQ(f->text(), "Ann");
  Run("8 click 20 900\n", 3);
  EXPECT_FALSE(f->IsFocused()) << "a press elsewhere ends the editing";
}

TEST_F(UiClickTest, PressOfAMissingOrInactiveObjectIsSkippedWithAWarning) {
  std::vector<std::string> warnings;
  auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) warnings.emplace_back(line);
  });
  // An inactive object is treated like a missing one: the press is dropped with a warning and the
  // script goes on.
  button->SetActive(false);
  Run("1 press Canvas/Button\n2 press Canvas/Nothing\n", 4);
  Log::SetSink(std::move(old));
  EXPECT_EQ(clicks, 0);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("line 1"), std::string::npos);
  EXPECT_NE(warnings[1].find("Canvas/Nothing"), std::string::npos);
}

TEST_F(UiClickTest, ABlockingImageOnTopStopsTheClick) {
  // Created after the button under the same parent, the cover is drawn and hit above it. Its 1080
  // x 1920 reference units fill the whole 540 x 960 screen.
  SceneObject* cover = SceneObject::Create("Cover", button->transform()->parent());
  cover->transform()->rect.extraSize = {1080, 1920};
  cover->AddComponent<Image>();
  Run("1 click 270 480\n", 4);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->worldPresses, 1) << "a plain image blocks controls but is not a control itself";
  cover->GetComponent<Image>()->blocksClicks = false;
  // The first run used four frames, so the new click needs a later number than they had.
  Run("5 click 270 480\n", 4);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiClickTest, APopupTakesEveryClickUntilItsOkButtonDismissesIt) {
  bool closed = false;
  MessagePopup::Show("Pailtap", "Error sending result to server.", [&] { closed = true; });
  Run("1 click 270 480\n", 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->worldPresses, 0);
  ASSERT_NE(MessagePopup::Top(), nullptr);
  const PopupLayout l = UILayout::Popup(540, 960);
  // The layout is asked for the same screen size, so its values are pixels a click can use
  // directly. The middle of the button is its corner plus half its size, and the frame is taken
  // from the running count to lie just ahead.
  const std::string okClick = std::to_string(rt.frameCount() + 1) + " click " +
                              std::to_string(l.button.x + l.button.width / 2) + " " +
                              std::to_string(l.button.y + l.button.height / 2) + "\n";
  Run(okClick, 3);
  EXPECT_TRUE(closed);
  EXPECT_EQ(MessagePopup::Top(), nullptr);
  EXPECT_EQ(probe->worldPresses, 0);
}

TEST_F(UiClickTest, BackKeyDismissesAPopupWithoutReachingTheGame) {
  MessagePopup::Show("Pailtap", "text");
  Run("1 key back\n", 3);
  EXPECT_EQ(MessagePopup::Top(), nullptr);
  EXPECT_FALSE(probe->escapeSeen);
  // The first key was used up by the popup. With none showing, the same key reaches the probe.
  Run(std::to_string(rt.frameCount()) + " key back\n", 2);
  EXPECT_TRUE(probe->escapeSeen) << "without a popup the back key is the game's";
}

}  // namespace
}  // namespace engine
