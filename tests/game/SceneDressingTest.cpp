// Clouds, shaking decorations and the pinch zoom, each on a bare scene with one main camera.
#include <gtest/gtest.h>

#include <cmath>

#include "game/CloudManagerScript.h"
#include "game/CloudScript.h"
#include "game/PinchZoom1.h"
#include "game/ShakeObject.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using gametest::SceneRun;

namespace {

// An empty scene with an orthographic main camera of half-height 5 on a 1080 x 1920 screen, so
// the view is 2.8125 units wide on each side of x = 0.
class DressingTest : public ::testing::Test {
 protected:
  // The camera gets its size and main flag before any frame runs, and the constructor uses up the
  // first frame itself. So a test's own first Frame() already lasts 1/60 s, and the frame counts
  // and distances worked out below hold from there.
  DressingTest() : run("") {
    cameraObject = SceneObject::Create("Camera");
    cameraObject->transform()->localPosition = {0, 0, -10};
    cam = cameraObject->AddComponent<engine::Camera>();
    cam->halfHeight = 5;
    cam->isMain = true;
    run.Frame();  // from here on every frame lasts 1/60 s
  }
  // The template shares the name "Cloud" but must not be counted: the spawner tests expect exactly
  // 1 after their first frame while a template exists.
  int Clouds() const { return run.Count("Cloud"); }

  SceneRun run;
  SceneObject* cameraObject = nullptr;
  engine::Camera* cam = nullptr;
};

// The template sits at x = y = 100, far outside the view, so a copy that CloudScript failed to
// place would show at once. Only z = 4 should survive into the copy. With the default buffer of 1
// a cloud starts at -2.8125 - 1 = -3.8125. The caller holds the returned pointer while it makes
// copies.
std::shared_ptr<SceneObject> CloudTemplate(float minSpeed, float maxSpeed, float buffer = 1) {
  auto t = SceneObject::CreateTemplate("Cloud");
  t->transform()->localPosition = {100, 100, 4};
  auto* c = t->AddComponent<CloudScript>();
  c->minSpeed = minSpeed;
  c->maxSpeed = maxSpeed;
  c->minY = 2;
  c->maxY = 3;
  c->buffer = buffer;
  return t;
}

// --- Clouds ------------------------------------------------------------------------------------

TEST_F(DressingTest, CloudEntersLeftDriftsRightAndIsDestroyedPastTheRightEdge) {
  // Equal bounds leave the random draw no room, so each frame moves the cloud by exactly 1.5 / 60
  // = 0.025 units.
  auto tmpl = CloudTemplate(1.5f, 1.5f);
  SceneObject* cloud = SceneObject::CopyTemplate(*tmpl);
  // The plain pointer is of no use once the cloud is destroyed; the Ref turns false then, and the
  // loop below relies on that.
  engine::Ref<SceneObject> ref(cloud);
  run.Frame();
  auto* drift = cloud->GetComponent<CloudScript>();
  EXPECT_FLOAT_EQ(drift->CamWidth(), 2.8125f);
  EXPECT_EQ(drift->Speed(), 1.5f);
  const Vector3 p = cloud->transform()->WorldPosition();
  EXPECT_NEAR(p.x, -3.8125f + 1.5f / 60.0f, 1e-5f) << "placed left of the view, then moved once";
  EXPECT_GE(p.y, 2.0f);
  EXPECT_LE(p.y, 3.0f);
  EXPECT_EQ(p.z, 4.0f);

  float last = p.x;
  // Starts at 1 because the frame run above has already moved the cloud once.
  int frames = 1;
  // The limit of 1000 ends the loop even if the cloud is never destroyed; the check on ref after
  // it then fails instead of the test hanging.
  while (ref && frames < 1000) {
    run.Frame();
    ++frames;
    // The cloud may have been destroyed during this very frame, so ref is tested again before it
    // is followed.
    if (!ref) break;
    const float x = ref->transform()->WorldPosition().x;
    ASSERT_NEAR(x - last, 1.5f / 60.0f, 1e-5f);
    ASSERT_LE(x - 1.0f, 2.8125f + 1.5f / 60.0f) << "still alive after leaving the view";
    last = x;
  }
  // The way from -3.8125 to the point where x - 1 exceeds 2.8125 is 7.625 units, or 305 steps of
  // 0.025; the cloud goes on the step that takes it beyond.
  EXPECT_FALSE(ref) << "destroyed once x - buffer passed the view's half-width";
  // 7.625 units at 1.5 units a second: a little over 305 frames.
  EXPECT_NEAR(frames, 306, 2);
}

// Speeds are read after one frame, before the long run: in those ten seconds any cloud faster than
// about 0.76 units a second covers the 7.625 units across and is destroyed. The backwards cloud is
// kept out of the range check because its speed is fixed at -1.
TEST_F(DressingTest, CloudSpeedIsDrawnFromTheRangeAndNegativeSpeedsNeverLeave) {
  auto ranged = CloudTemplate(0.3f, 0.8f);
  for (int i = 0; i < 20; ++i) SceneObject::CopyTemplate(*ranged);
  auto backwards = CloudTemplate(-1, -1);
  engine::Ref<SceneObject> lost(SceneObject::CopyTemplate(*backwards));
  run.Frame();
  for (auto& o : run.runtime().objects())
    if (auto* c = o->GetComponent<CloudScript>(); c && o.get() != lost.get()) {
      EXPECT_GE(c->Speed(), 0.3f);
      EXPECT_LE(c->Speed(), 0.8f);
    }
  run.Frame(600);
  ASSERT_TRUE(lost);
  // One frame plus 600 more make 601 steps of 1/60, so x ends near -13.829. The tolerance is wider
  // than elsewhere because rounding adds up over that many steps.
  EXPECT_NEAR(lost->transform()->WorldPosition().x, -3.8125f - 601.0f / 60.0f, 1e-3f);
}

// This template has no CloudScript, so its copies never drift out and get destroyed, and the count
// equals the number spawned. A delay of zero must still give one cloud a frame, not an endless
// burst.
TEST_F(DressingTest, SpawnerWithoutDelayMakesOneCloudPerFrame) {
  SceneObject* spawner = SceneObject::Create("Spawner");
  auto* cm = spawner->AddComponent<CloudManagerScript>();
  cm->cloudTemplate = SceneObject::CreateTemplate("Cloud");
  cm->delay = 0;
  for (int frame = 1; frame <= 5; ++frame) {
    run.Frame();
    EXPECT_EQ(Clouds(), frame);
  }
}

// Half a second is 30 frames: the first cloud comes in frame 1, frames 2 to 30 add nothing, and
// frame 31 brings the second.
TEST_F(DressingTest, SpawnerWaitsItsDelayInFrameTimeAndPausesWhileSwitchedOff) {
  SceneObject* spawner = SceneObject::Create("Spawner");
  auto* cm = spawner->AddComponent<CloudManagerScript>();
  cm->cloudTemplate = SceneObject::CreateTemplate("Cloud");
  cm->delay = 0.5f;
  run.Frame();
  EXPECT_EQ(Clouds(), 1) << "the first cloud comes at once";
  run.Frame(29);
  EXPECT_EQ(Clouds(), 1);
  run.Frame();
  EXPECT_EQ(Clouds(), 2) << "half a second later";
  // spawnClouds is static and outlives this test, so a destructor switches it back on however the
  // test ends; left off, it would stop the spawners of later tests in the same process.
  struct Restore {
    ~Restore() { CloudManagerScript::spawnClouds = true; }
  } restore;
  CloudManagerScript::spawnClouds = false;
  // Two seconds switched off span four delays, yet the first frame after switching on adds a
  // single cloud: missed ones are not made up.
  run.Frame(120);
  EXPECT_EQ(Clouds(), 2);
  CloudManagerScript::spawnClouds = true;
  run.Frame();
  EXPECT_EQ(Clouds(), 3);
}

// --- Shaking -----------------------------------------------------------------------------------

struct ShakeCase {
  // Taken off the intensity, which starts at 0.3, in each shaking frame.
  float decay;
  int shakingFrames;  // per cycle; 0: never stops
};

// Googletest finds this by argument lookup and uses it to describe the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << "decay " << c.decay; }

// DressingTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ShakeTest : public DressingTest, public ::testing::WithParamInterface<ShakeCase> {};

// Follows the intensity frame by frame. While it is above zero the object shakes and the intensity
// falls by the decay; once it is zero or less, one still frame resets it to 0.3 and the next cycle
// begins. A decay of 0.01 thus gives 31 shaking frames and one still one, 32 in all.
TEST_P(ShakeTest, ShakesAroundItsRestPoseInCycles) {
  const ShakeCase c = GetParam();
  SceneObject* go = SceneObject::Create("Shaky");
  // The rest pose is away from the origin and turned by 30 degrees, so offsets taken from zero
  // instead of from this pose would break the bounds below.
  go->transform()->localPosition = {1, 2, 3};
  go->transform()->localRotation = engine::Quaternion::FromZDegrees(30);
  const engine::Quaternion rest = go->transform()->localRotation;
  auto* shake = go->AddComponent<ShakeObject>();
  shake->shake_decay = c.decay;

  std::vector<int> cycles;  // shaking frames of each finished cycle
  int shaking = 0;
  Vector3 previous = go->transform()->WorldPosition();
  for (int frame = 0; frame < 500; ++frame) {
    // The intensity going into the frame bounds that frame's offsets, so it is read before
    // Frame(). Ahead of the first frame the configured value is used in place of the running one.
    const float before = frame == 0 ? shake->shake_intensity : shake->Intensity();
    run.Frame();
    const Vector3 p = go->transform()->WorldPosition();
    if (before > 0) {
      ++shaking;
      // Offsets are taken from the rest pose, never from the last frame.
      EXPECT_LE((p - Vector3{1, 2, 3}).Magnitude(), before + 1e-6f);
      const engine::Quaternion q = go->transform()->localRotation;
      for (float d : {q.x - rest.x, q.y - rest.y, q.z - rest.z, q.w - rest.w})
        EXPECT_LE(std::fabs(d), 0.2f * before + 1e-6f);
      EXPECT_FLOAT_EQ(shake->Intensity(), before - c.decay);
    } else {
      // The object stays at its last shaken offset here; it does not return to the rest pose
      // between cycles.
      EXPECT_EQ(p, previous) << "the still frame does not move the object";
      EXPECT_EQ(shake->Intensity(), 0.3f);
      cycles.push_back(shaking);
      shaking = 0;
    }
    previous = p;
  }
  EXPECT_EQ(shake->OriginPosition(), (Vector3{1, 2, 3}));
  if (c.shakingFrames == 0) {
    EXPECT_TRUE(cycles.empty());
    EXPECT_EQ(shake->Intensity(), 0.3f);
  } else {
    // In 500 frames a 151-frame cycle finishes three times. A cycle cut off by the end of the loop
    // is never stored, so it cannot spoil the comparison.
    ASSERT_GE(cycles.size(), 2u);
    for (int n : cycles) EXPECT_EQ(n, c.shakingFrames);
  }
}

// Single precision: 0.3 less 150 times 0.002 just reaches zero, less 30 times 0.01 stays a
// crumb above it, so that cycle shakes once more.
INSTANTIATE_TEST_SUITE_P(Decays, ShakeTest,
                         ::testing::Values(ShakeCase{0.002f, 150}, ShakeCase{0.01f, 31},
                                           ShakeCase{0, 0}),
                         [](const auto& info) {
                           // The name is chosen by the frame count, and names must be unique
                           // within a suite: another case with a count other than 150 or 0 would
                           // also become "FastDecay" and clash.
                           return info.param.shakingFrames == 150 ? std::string("Default")
                                  : info.param.shakingFrames == 0 ? std::string("NoDecay")
                                                                  : std::string("FastDecay");
                         });

// --- Pinch zoom --------------------------------------------------------------------------------

class PinchTest : public DressingTest {
 protected:
  // The base constructor has already made the camera and run a frame, so the component meets its
  // first frame inside each test.
  PinchTest() { pinch = cameraObject->AddComponent<PinchZoom1>(); }
  Vector3 CamPos() const { return cameraObject->transform()->WorldPosition(); }
  PinchZoom1* pinch = nullptr;
};

// Starting a pinch moves the camera to depth 0, so a depth still at -10 proves that none began.
// Fingers 1 and 2 go down between the same two frames; a frame between them would see exactly two
// fingers and start a pinch.
TEST_F(PinchTest, OneOrThreeFingersDoNothing) {
  run.Down(0, {500, 900});
  run.Frame();
  run.Move(0, {560, 1000});
  run.Frame();
  EXPECT_EQ(CamPos(), (Vector3{0, 0, -10}));
  EXPECT_EQ(cam->halfHeight, 5.0f);
  run.Down(1, {300, 900});
  run.Down(2, {700, 900});
  run.Frame();
  run.Move(1, {200, 900});
  run.Move(2, {800, 900});
  run.Frame();
  EXPECT_EQ(CamPos(), (Vector3{0, 0, -10}));
  EXPECT_EQ(cam->halfHeight, 5.0f);
}

TEST_F(PinchTest, TwoFingersZoomByTheirSpreadAndKeepTheWorldPointUnderThem) {
  // Fingers 400 pixels apart around the screen centre (540, 960).
  run.Down(0, {340, 960});
  run.Down(1, {740, 960});
  run.Frame();
  // The pinch anchors where it began; the camera keeps its x and y and goes to depth 0.
  EXPECT_EQ(pinch->InitialMidpoint(), (Vector2{0, 0}));
  EXPECT_EQ(CamPos(), (Vector3{0, 0, 0}));
  EXPECT_EQ(cam->halfHeight, 5.0f);

  // Spread by 4 pixels: the half-height shrinks by 4 x 0.25.
  run.Move(0, {338, 960});
  run.Move(1, {742, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(cam->halfHeight, 4.0f);
  EXPECT_EQ(CamPos(), (Vector3{0, 0, 0}));

  // Both fingers slide 100 pixels right: the camera moves left by 100 pixels' worth of world.
  const float u = cam->halfHeight / 960.0f;
  // Both fingers move equally, so the spread stays at 404 pixels and the zoom at 4. One pixel is 4
  // / 960 of a unit, which puts the camera at about x = -0.417.
  run.Move(0, {438, 960});
  run.Move(1, {842, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(CamPos().x, -100.0f * u);
  EXPECT_FLOAT_EQ(cam->halfHeight, 4.0f);

  // Lifting one finger ends the pinch where it is.
  const Vector3 at = CamPos();
  run.Up(1, {842, 960});
  run.Frame();
  run.Move(0, {100, 200});
  run.Frame();
  EXPECT_EQ(CamPos(), at);
  EXPECT_FLOAT_EQ(cam->halfHeight, 4.0f);
}

// Closing from 400 to 380 pixels adds 20 x 0.25 = 5. Opening to 880 would then take off 125 and
// leave -115, so the lower limit of 0.1 applies.
TEST_F(PinchTest, PinchingZoomsOutAndTheHalfHeightNeverDropsBelowATenth) {
  run.Down(0, {340, 960});
  run.Down(1, {740, 960});
  run.Frame();
  run.Move(0, {350, 960});
  run.Move(1, {730, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(cam->halfHeight, 10.0f);  // 20 pixels closer
  run.Move(0, {100, 960});
  run.Move(1, {980, 960});
  run.Frame();
  EXPECT_EQ(cam->halfHeight, 0.1f);
}

// The same 0.25 a pixel applies, here in degrees: 20 pixels wider gives 60 - 5 = 55. The next
// spread, 420 to 1080, would take off 165 and stops at 0.1; closing to a single pixel would add
// 269.75 and stops at 179.9.
TEST_F(PinchTest, PerspectiveCameraChangesItsFieldOfViewWithinLimits) {
  cam->orthographic = false;
  cam->fieldOfView = 60;
  run.Down(0, {340, 960});
  run.Down(1, {740, 960});
  run.Frame();
  run.Move(0, {330, 960});
  run.Move(1, {750, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 55.0f);
  run.Move(0, {0, 960});
  run.Move(1, {1080, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 0.1f);
  run.Move(0, {540, 960});
  run.Move(1, {541, 960});
  run.Frame();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 179.9f);
}

}  // namespace
