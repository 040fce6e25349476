// Rounded UI backings drawn pixel for pixel against the ideal shape: no seams inside, no notches
// in the corners, straight edges where they belong, at sizes whole and fractional.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "engine/Camera.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"

namespace engine {
namespace {

struct Backing {
  float width, height, radius;
  Vector2 offset;  // from the screen's centre, to put the edges between pixels or on them
};

std::ostream& operator<<(std::ostream& out, const Backing& b) {
  return out << b.width << "x" << b.height << " r" << b.radius << " at (" << b.offset.x << ", "
             << b.offset.y << ")";
}

// Signed distance from a point to the rounded rectangle (negative inside).
float Distance(Vector2 p, const Rect& r, float radius) {
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  const float qx = std::fabs(p.x - cx) - (r.width / 2 - radius);
  const float qy = std::fabs(p.y - cy) - (r.height / 2 - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

int Gap(std::array<uint8_t, 4> a, std::array<uint8_t, 4> b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

class RendererRoundedRectTest : public ::testing::TestWithParam<Backing> {};

TEST_P(RendererRoundedRectTest, BackingMatchesTheIdealShapeAtEveryPixel) {
  const Backing b = GetParam();
  constexpr int kSize = 240;
  Runtime rt;
  rt.SetScreen(kSize, kSize, 96);
  std::unique_ptr<Renderer> renderer = Renderer::CreateOffscreen(kSize, kSize);
  SceneObject* c = SceneObject::Create("Cam");
  c->transform()->localPosition = {0, 0, -10};
  auto* cam = c->AddComponent<Camera>();
  cam->isMain = true;
  cam->backgroundColor = {0, 0, 1, 1};
  SceneObject* canvas = SceneObject::Create("Canvas");
  auto* cv = canvas->AddComponent<Canvas>();
  cv->fitCameraViewport = false;
  cv->referenceSize = {kSize, kSize};  // one reference unit a pixel
  SceneObject* go = SceneObject::Create("Backing", canvas->transform());
  go->transform()->rect.anchoredPosition = b.offset;
  go->transform()->rect.extraSize = {b.width, b.height};
  auto* image = go->AddComponent<Image>();
  image->color = {1, 0.5f, 0, 0.66f};  // translucent, so any doubled or missed pixel shows
  image->cornerRadius = b.radius;
  rt.RunFrame([&] { renderer->RenderFrame(); });
  const PixelImage img = renderer->ReadPixels();

  const std::optional<Rect> r = UILayout::ScreenRect(go->transform());
  ASSERT_TRUE(r.has_value());
  const float radius = std::min({b.radius, r->width / 2, r->height / 2});
  const std::array<uint8_t, 4> background{0, 0, 255, 255};
  // Orange at 66 % over blue.
  const std::array<uint8_t, 4> fill{168, 84, 87, 255};
  int inside = 0, outside = 0, wrong = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float d = Distance({x + 0.5f, y + 0.5f}, *r, radius);
      const auto px = img.AtBottomLeft(x, y);
      // Within a pixel of the rim anything between the two colours will do.
      if (d < -1.0f) {
        ++inside;
        if (Gap(px, fill) > 3 && wrong++ < 5)
          ADD_FAILURE() << "seam or notch at (" << x << ", " << y << "), depth " << -d << ": "
                        << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
      } else if (d > 1.0f) {
        ++outside;
        if (Gap(px, background) > 3 && wrong++ < 5)
          ADD_FAILURE() << "paint outside at (" << x << ", " << y << "), " << d
                        << " out: " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererRoundedRectTest,
                         ::testing::Values(Backing{200, 80, 40, {0, 0}},
                                           Backing{101, 37, 12.5f, {0.25f, 0.5f}},
                                           Backing{60, 60, 30, {0, 0}},
                                           Backing{180, 50, 50, {-0.5f, 0.3f}},
                                           Backing{150, 110, 6, {3.7f, -2.2f}}));

}  // namespace
}  // namespace engine
