// Screen-to-world conversion on full, letterboxed and pillarboxed viewports, both projections.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Checks camera conversions by turning fractions of the visible area into pixels, sending them to
// world space and comparing with points worked out by hand. Each parameter carries a screen size
// and the viewport rectangle that belongs to it; the fixture gives the rectangle to the camera,
// while the test body must pass the size to the runtime before it reads the pixel rectangle. The
// last test stands apart from the parameters and follows which camera counts as the main one.
struct ViewportCase {
  const char* name;
  int width, height;
  Rect viewport;  // the 9:16 fit of that screen
};

class CameraTest : public ::testing::TestWithParam<ViewportCase> {
 protected:
  Camera* MakeCamera() {
    SceneObject* o = SceneObject::Create("Camera");
    // At z -10 a screen depth of 10 lands on the world plane z = 0, and the uneven x and y expose
    // a conversion that forgets the camera's position.
    o->transform()->localPosition = {1, 2, -10};
    auto* cam = o->AddComponent<Camera>();
    cam->isMain = true;
    cam->halfHeight = 5;
    cam->rect = GetParam().viewport;
    return cam;
  }
  Runtime rt;
};

TEST_P(CameraTest, OrthographicMapsViewportEdgesToTheVisibleWorld) {
  const ViewportCase& c = GetParam();
  rt.SetScreen(c.width, c.height, 96);
  Camera* cam = MakeCamera();
  const Rect px = cam->PixelRect();
  EXPECT_NEAR(cam->Aspect(), 0.5625f, 2e-3f);
  const float halfW = 5 * cam->Aspect();
  // With an aspect of 0.5625 the half width is 2.8125, so fraction (0.25, 0.75) lies half of it
  // left of centre and half of 5 above: x = 1 - 1.40625, y = 2 + 2.5.
  struct Probe {
    float fx, fy;  // fraction of the viewport
    float wx, wy;  // expected world point
  } probes[] = {{0.5f, 0.5f, 1, 2},
                {0.5f, 1, 1, 7},
                {0, 0, 1 - halfW, -3},
                {1, 0.5f, 1 + halfW, 2},
                {0.25f, 0.75f, 1 - halfW / 2, 4.5f}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(c.name) + " probe " + std::to_string(p.fx) + "," +
                 std::to_string(p.fy));
    const Vector3 screen{px.x + p.fx * px.width, px.y + p.fy * px.height, 10};
    const Vector3 w = cam->ScreenToWorld(screen);
    EXPECT_NEAR(w.x, p.wx, 1e-3f);
    EXPECT_NEAR(w.y, p.wy, 1e-3f);
    EXPECT_NEAR(w.z, 0, 1e-4f);
    const Vector3 back = cam->WorldToScreen(w);
    EXPECT_NEAR(back.x, screen.x, 1e-2f);
    EXPECT_NEAR(back.y, screen.y, 1e-2f);
  }
}

TEST_P(CameraTest, PerspectiveWidensWithDistance) {
  const ViewportCase& c = GetParam();
  rt.SetScreen(c.width, c.height, 96);
  Camera* cam = MakeCamera();
  cam->orthographic = false;
  cam->fieldOfView = 60;
  const Rect px = cam->PixelRect();
  // The field of view is the full vertical angle, so half of 60 degrees gives about 5.77 units at
  // depth 10.
  const float halfH = std::tan(30.0f * 3.14159265f / 180.0f) * 10;
  const Vector3 top = cam->ScreenToWorld({px.x + px.width / 2, px.y + px.height, 10});
  EXPECT_NEAR(top.x, 1, 1e-3f);
  EXPECT_NEAR(top.y, 2 + halfH, 1e-3f);
  // Twice the depth doubles both half extents, and z becomes -10 + 20 = 10.
  const Vector3 corner = cam->ScreenToWorld({px.x + px.width, px.y, 20});
  EXPECT_NEAR(corner.x, 1 + 2 * halfH * cam->Aspect(), 1e-2f);
  EXPECT_NEAR(corner.y, 2 - 2 * halfH, 1e-2f);
  EXPECT_NEAR(corner.z, 10, 1e-3f);
  const Vector3 back = cam->WorldToScreen(corner);
  EXPECT_NEAR(back.x, px.x + px.width, 0.05f);
  EXPECT_NEAR(back.y, px.y, 0.05f);
}

// A 9:16 fit of 1080 x 2340 is 1920 high, and 1920 / 2340 = 0.820513. For 1536 x 2048 it is 1152
// wide, which is 0.75, leaving 0.125 on each side.
INSTANTIATE_TEST_SUITE_P(
    Screens, CameraTest,
    ::testing::Values(ViewportCase{"full", 1080, 1920, {0, 0, 1, 1}},
                      ViewportCase{"letterbox", 1080, 2340, {0, (1 - 0.820513f) / 2, 1, 0.820513f}},
                      ViewportCase{"pillarbox", 1536, 2048, {0.125f, 0, 0.75f, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMainTest, MainIsTheEnabledMainCameraOnAnActiveObject) {
  Runtime rt;
  SceneObject* a = SceneObject::Create("A");
  auto* ca = a->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), nullptr) << "not marked main";
  ca->isMain = true;
  EXPECT_EQ(Camera::Main(), ca);
  a->SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  a->SetActive(true);
  ca->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace engine
