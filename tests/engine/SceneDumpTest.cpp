// The JSON scene dump: its shape, and that it reports what the scene holds.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/DemoScene.h"
#include "engine/DumpFields.h"
#include "engine/Host.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "support/HeadlessHarness.h"
#include "support/TempDir.h"

namespace engine {
namespace {

// Registration comes first because the harness is given only the scene's name. The literals here
// mirror what the demo scene builds, so a change to that scene has to be matched in this test.
TEST(SceneDumpTest, DumpDescribesObjectsComponentsAndTheMainCamera) {
  RegisterDemoScene();
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(2);
  const nlohmann::json d = h.Dump();
  EXPECT_EQ(d["frame"], 2);
  EXPECT_EQ(d["scene"], kDemoSceneName);
  EXPECT_EQ(d["screen"]["width"], 540);

  const auto& cam = d["camera"];
  ASSERT_TRUE(cam.is_object());
  EXPECT_EQ(cam["path"], "Main Camera");
  EXPECT_EQ(cam["position"], nlohmann::json::array({0.0, 0.0, -10.0}));
  EXPECT_EQ(cam["halfHeight"], 5.0);
  // 540 / 960 = 0.5625, the shape of the 540 x 960 screen.
  EXPECT_NEAR(cam["aspect"].get<double>(), 0.5625, 1e-6);
  EXPECT_EQ(cam["viewport"]["width"], 1.0);

  // The trace prints the whole object, so a missing key can be told apart by object as well as by
  // key name.
  for (const auto& o : d["objects"]) {
    SCOPED_TRACE(o.dump());
    for (const char* key :
         {"name", "path", "active", "activeInTree", "position", "rotation", "scale", "components"})
      EXPECT_TRUE(o.contains(key)) << key;
    // Four numbers for a rotation, not three angles.
    EXPECT_EQ(o["rotation"].size(), 4u);
  }

  const nlohmann::json* shape = h.FindObject(d, "Shape");
  ASSERT_NE(shape, nullptr);
  const nlohmann::json* box = h.FindComponent(*shape, "BoxCollider");
  ASSERT_NE(box, nullptr);
  // The bounds are given as a corner plus a size: x = -1 with width 2 spans -1 to 1, centred on
  // the object's x of 0.
  EXPECT_NEAR((*box)["bounds"]["x"].get<double>(), -1, 1e-4);
  EXPECT_NEAR((*box)["bounds"]["y"].get<double>(), 0.2, 1e-4);
  EXPECT_NEAR((*box)["bounds"]["width"].get<double>(), 2, 1e-4);
  EXPECT_EQ((*h.FindComponent(*shape, "Sprite"))["picture"], "common/demo-shape.svg");
  EXPECT_EQ((*h.FindComponent(*shape, "DemoTouchTint"))["enabled"], true);

  const nlohmann::json* line = h.FindComponent(*h.FindObject(d, "Stream"), "Line");
  ASSERT_NE(line, nullptr);
  ASSERT_EQ((*line)["positions"].size(), 3u);
  // The y of the middle of the three points. -1.9 has no exact binary form, hence the tolerance.
  EXPECT_NEAR((*line)["positions"][1][1].get<double>(), -1.9, 1e-5);

  EXPECT_EQ((*h.FindComponent(*h.FindObject(d, "Title"), "WorldText"))["text"], "Pailtap engine");
  const nlohmann::json* label = h.FindObject(d, "Canvas/DemoButton/Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ((*h.FindComponent(*label, "Text"))["text"], "Press me");
  ASSERT_TRUE(label->contains("screenRect"));
  EXPECT_NEAR((*label)["screenRect"]["width"].get<double>(), 280, 1e-3);
}

// The field is laid out by a frame while active, then changed and dumped with no further frame, so
// the dump has to follow the present state and not what was last drawn.
TEST(SceneDumpTest, InactiveObjectsAndPasswordFieldsAreDumpedAsSeen) {
  RegisterDemoScene();
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  SceneObject* field = SceneObject::Find("Canvas")->transform()->Find("Nickname")->object();
  auto* input = field->GetComponent<InputField>();
  input->contentType = InputField::ContentType::Password;
  input->SetText("secret");
  field->SetActive(false);
  const nlohmann::json d = h.Dump();
  const nlohmann::json* o = h.FindObject(d, "Canvas/Nickname");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ((*o)["active"], false);
  EXPECT_FALSE(o->contains("screenRect")) << "not laid out while inactive";
  // One asterisk for each of the six letters of "secret".
  EXPECT_EQ((*h.FindComponent(*o, "InputField"))["text"], "******")
      << "the dump shows the mask, not the secret";
}

// A component outside the engine describing itself; it also tries to pass for another type and
// to overwrite the engine's text field, which the dump must not let it do.
class SelfDescribing : public ComponentT<SelfDescribing, Text> {
 public:
  // The dump lists the component under this name, and FindComponent looks it up by it.
  static constexpr const char* kTypeName = "SelfDescribing";
  // Covers each kind of setter once, plus two clashes: "type" and "text" collide with fields the
  // engine writes, while "label" collides with this component's own earlier value.
  void Describe(DumpFields& fields) const override {
    fields.SetText("type", "Impostor");
    fields.SetText("text", "replaced");
    fields.SetFlag("ready", true);
    fields.SetInteger("count", 3);
    fields.SetNumber("ratio", 0.25);
    fields.SetText("label", "first");
    fields.SetRect("area", {1, 2, 30, 40});
    fields.SetTextList("tags", {"a", "b"});
    fields.SetText("label", "second");
  }
};

TEST(SceneDumpTest, ComponentsAddTheirOwnFieldsWithoutReplacingTheEngines) {
  RegisterDemoScene();
  pailtap::test::HeadlessHarness h({.scene = kDemoSceneName});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  SceneObject* go = SceneObject::Create("Described");
  go->AddComponent<SelfDescribing>()->text = "engine's";
  const nlohmann::json d = h.Dump();
  const nlohmann::json* o = h.FindObject(d, "Described");
  ASSERT_NE(o, nullptr);
  // Finding the component under its real name already shows that "Impostor" did not replace the
  // type.
  const nlohmann::json* c = h.FindComponent(*o, "SelfDescribing");
  ASSERT_NE(c, nullptr) << o->dump();
  EXPECT_EQ((*c)["text"], "engine's");
  EXPECT_EQ((*c)["ready"], true);
  EXPECT_EQ((*c)["count"], 3);
  // 0.25 is exact in binary, so plain equality holds.
  EXPECT_EQ((*c)["ratio"], 0.25);
  EXPECT_EQ((*c)["label"], "second") << "set twice: the last value, in one field";
  EXPECT_EQ((*c)["area"], nlohmann::json({{"x", 1}, {"y", 2}, {"width", 30}, {"height", 40}}));
  EXPECT_EQ((*c)["tags"], nlohmann::json::array({"a", "b"}));
}

// Six frames run, so the requests for frames 4 and 5 are met and the one for frame 9 cannot be.
TEST(SceneDumpTest, HostWritesDumpsAndScreenshotsAtTheirFrames) {
  RegisterDemoScene();
  pailtap::test::TempDir dir("dump");
  HostOptions o;
  o.headless = true;
  o.frames = 6;
  o.scene = kDemoSceneName;
  o.dataDir = (dir / "data").string();
  // The test never creates the "out" directory, so writing the file includes making its parent
  // directory.
  o.dumps = {{4, (dir / "out/d4.json").string()}};
  o.screenshots = {{5, (dir / "out/s5.png").string()}, {9, (dir / "late.png").string()}};
  Host host(o);
  // The failure code does not cancel the other requests: the dump and the screenshot that were
  // reached are still checked below.
  EXPECT_EQ(host.Run(), 1) << "a screenshot past the last frame is reported as a failure";
  std::ifstream in(dir / "out/d4.json");
  // Stops here if the file is missing, since parsing an unreadable stream would throw.
  ASSERT_TRUE(in);
  const nlohmann::json d = nlohmann::json::parse(in);
  EXPECT_EQ(d["frame"], 4) << "dumped while frame 4 was drawn";
  EXPECT_TRUE(std::filesystem::exists(dir / "out/s5.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));
}

TEST(HostOptionsTest, FrameFileAndSizeArgumentsAreCheckedStrictly) {
  EXPECT_EQ(ParseFrameFile("12:shots/a.png"), (std::pair<int64_t, std::string>{12, "shots/a.png"}));
  // Only the first colon separates frame from path, so a path may contain colons itself. Frame 0
  // is valid.
  EXPECT_EQ(ParseFrameFile("0:C:x.png"), (std::pair<int64_t, std::string>{0, "C:x.png"}));
  // Both parts are required and the frame must be a whole, non-negative number, with nothing left
  // over before the colon.
  for (const char* bad : {"", ":a.png", "12:", "x:a.png", "-1:a.png", "1.5:a.png", "12"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseFrameFile(bad));
  }
  EXPECT_EQ(ParseSize("540x960"), (std::pair<int, int>{540, 960}));
  EXPECT_EQ(ParseSize("1080X2340"), (std::pair<int, int>{1080, 2340}));
  // Both sides must be present, positive and purely numeric; "99999x10" fails because there is
  // also an upper limit.
  for (const char* bad : {"", "540", "x960", "540x", "0x960", "540x-1", "54ax960", "99999x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSize(bad));
  }
}

}  // namespace
}  // namespace engine
