// Sprites much larger than the screen: what a clipped, cropped draw shows must match the same
// sprite drawn whole on a larger screen, and the raster cache keeps to its byte budget.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Renderer.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

constexpr int kSmall = 200, kLarge = 1000;  // both at 20 pixels a world unit
constexpr int kOffset = (kLarge - kSmall) / 2;

class RendererClipTest : public ::testing::Test {
 protected:
  RendererClipTest() {
    SceneObject* c = SceneObject::Create("Cam");
    c->transform()->localPosition = {0.3f, -0.2f, -10};
    cam = c->AddComponent<Camera>();
    cam->isMain = true;
    cam->backgroundColor = {0, 0, 1, 1};
  }
  Sprite* Picture(Vector3 at, float scale) {
    SceneObject* o = SceneObject::Create("S");
    o->transform()->localPosition = at;
    o->transform()->localScale = {scale, scale, 1};
    auto* s = o->AddComponent<Sprite>();
    s->picture = {"common/demo-shape.svg", 100, {0.3f, 0.6f}};  // 2 x 2 units at scale 1
    return s;
  }
  PixelImage Draw(Renderer& r, int size) {
    rt.SetScreen(size, size, 96);
    cam->halfHeight = static_cast<float>(size) / 40;
    rt.RunFrame([&] { r.RenderFrame(); });
    return r.ReadPixels();
  }
  Runtime rt;
  Camera* cam = nullptr;
};

// Pixels of `small` that differ from the reference at the same place by more than `tolerance`
// in some channel, even allowing the reference a one-pixel slip (rounding of clipped edges).
int Mismatches(const PixelImage& small, const PixelImage& large, int dx, int dy, int tolerance) {
  int bad = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      const auto p = small.At(x, y);
      int best = 255;
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
          const auto q = large.At(x + dx + ox, y + dy + oy);
          int worst = 0;
          for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - q[c]));
          best = std::min(best, worst);
        }
      bad += best > tolerance;
    }
  return bad;
}

struct ClipCase {
  const char* name;
  Vector3 at;
  float scale;         // 30 x the sprite's own size: 1200 pixels across, six screens wide
  float drawnFirstAt;  // scale the raster was made at (same size bucket): copies are scaled
  float degrees;
  bool flipX;
  int tolerance;  // turned copies resample about a pivot whose rounding differs by a fraction of a
                  // pixel
};

const ClipCase kCases[] = {
    {"exact size, sticking out on all sides", {0.9f, -0.4f, 0}, 30, 30, 0, false, 40},
    {"scaled from the bucket's raster", {0.9f, -0.4f, 0}, 31, 30, 0, false, 40},
    {"sticking out on one side only", {-9.0f, 1.0f, 0}, 6, 6, 0, false, 40},
    {"flipped", {0.9f, -0.4f, 0}, 30, 30, 0, true, 40},
    {"turned", {0.9f, -0.4f, 0}, 12, 12, 30, false, 64},
    {"turned and flipped", {4.0f, 2.0f, 0}, 12, 12, -50, true, 64},
};

TEST_F(RendererClipTest, ClippedDrawMatchesTheWholeDrawAtTheVisibleRegion) {
  for (const ClipCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Sprite* s = Picture(c.at, c.drawnFirstAt);
    s->flipX = c.flipX;
    s->transform()->localRotation = Quaternion::FromZDegrees(c.degrees);
    auto small = Renderer::CreateOffscreen(kSmall, kSmall);
    auto large = Renderer::CreateOffscreen(kLarge, kLarge);
    Draw(*small, kSmall);
    Draw(*large, kLarge);
    s->transform()->localScale = {c.scale, c.scale, 1};
    const PixelImage a = Draw(*small, kSmall);
    const PixelImage b = Draw(*large, kLarge);
    EXPECT_EQ(small->stats().sprites, 1);
    EXPECT_LT(small->stats().svgRasterBytes, size_t{kSmall} * kSmall * 4 * 4)
        << "only about what shows is rasterised";
    EXPECT_EQ(Mismatches(a, b, kOffset, kOffset, c.tolerance), 0);
    // The comparison does see a picture that is out of place by a few pixels.
    EXPECT_GT(Mismatches(a, b, kOffset + 4, kOffset + 3, c.tolerance), 50);
    SceneObject::Destroy(s->object());
    rt.RunFrame();
  }
}

// A raster is read where it was rasterised, by the turned copy as by the mirrored one: a half
// turn must show the same picture as the copy mirrored both ways, and not a smear of a single
// texel.
TEST_F(RendererClipTest, AHalfTurnShowsWhatTheMirroredCopyShows) {
  Sprite* s = Picture({0.3f, -0.2f, 0}, 4);
  s->picture.pivot = {0.5f, 0.5f};  // turned and mirrored about the same point
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  s->flipX = s->flipY = true;
  const PixelImage mirrored = Draw(*r, kSmall);
  s->flipX = s->flipY = false;
  s->transform()->localRotation = Quaternion::FromZDegrees(180);
  const PixelImage turned = Draw(*r, kSmall);
  EXPECT_EQ(Mismatches(turned, mirrored, 0, 0, 64), 0);
  // The picture has parts of more than one colour where it lies, so a smear would show.
  EXPECT_GT(Mismatches(turned, mirrored, 5, 4, 64), 50);
}

TEST_F(RendererClipTest, SpritesFullyOutsideTheViewportAreNotDrawnButCornersInsideAre) {
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  // A long thin sprite turned 45 degrees whose bounding circle reaches the screen but whose
  // rectangle does not; and one whose corner only just pokes in.
  Sprite* thin = Picture({7.0f, 7.0f, 0}, 1);
  thin->drawSize = {12, 0.2f};
  thin->transform()->localRotation = Quaternion::FromZDegrees(-45);
  Draw(*r, kSmall);
  EXPECT_EQ(r->stats().sprites, 0);
  thin->transform()->localRotation = Quaternion::FromZDegrees(45);
  Draw(*r, kSmall);
  EXPECT_EQ(r->stats().sprites, 1) << "pointing at the screen, it reaches into it";
}

// A frame that needs several large rasters has them made side by side by the workers: each is
// made once, for exactly the size and part the sprite then draws, and none is made again when
// the workers' results come due; a small one is made on the spot.
TEST_F(RendererClipTest, AFramesLargeRastersAreEachMadeOnceSideBySide) {
  auto r = Renderer::CreateOffscreen(kSmall * 3, kSmall * 3);
  Picture({-6, -4, 0}, 8);    // 320 pixels across: 400 KB
  Picture({5, 3, 0}, 10);     // a size class of its own
  Picture({0, 9, 0}, 13);     // and again, reaching past the screen
  Picture({-9, 9, 0}, 1.5f);  // 30 pixels: on the spot
  Draw(*r, kSmall * 3);
  EXPECT_EQ(r->stats().sprites, 4);
  EXPECT_EQ(r->stats().svgRasterisations, 4);
  const PixelImage first = r->ReadPixels();
  for (int i = 0; i < 40; ++i) Draw(*r, kSmall * 3);
  EXPECT_EQ(r->stats().svgRasterisations, 4) << "nothing asked for was left to come due";
  EXPECT_EQ(Mismatches(r->ReadPixels(), first, 0, 0, 0), 0);
}

TEST_F(RendererClipTest, RastersBeyondTheBudgetAreFreedLeastRecentlyDrawnFirst) {
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  // Four sizes in four size buckets: 136, 40, 60 and 90 pixels square.
  const float scales[4] = {3.4f, 1, 1.5f, 2.25f};
  Sprite* s = Picture({0, 0, 0}, 1);
  auto showOn = [&](Renderer& on, int i) {
    s->transform()->localScale = {scales[i], scales[i], 1};
    Draw(on, kSmall);
  };
  size_t bytes[4];
  {
    auto sizer = Renderer::CreateOffscreen(kSmall, kSmall);
    for (int i = 0; i < 4; ++i) {
      const size_t before = sizer->stats().svgRasterBytes;
      showOn(*sizer, i);
      bytes[i] = sizer->stats().svgRasterBytes - before;
    }
  }
  ASSERT_GT(bytes[0], bytes[3] + bytes[2]);
  r->SetRasterBudget(bytes[0] + bytes[1] + bytes[2] + bytes[3] - 1);
  auto show = [&](int i) { showOn(*r, i); };
  for (int i = 0; i < 3; ++i) show(i);
  ASSERT_EQ(r->stats().svgRasterBytes, bytes[0] + bytes[1] + bytes[2]);
  EXPECT_EQ(r->stats().svgEvictions, 0);
  show(3);  // over budget: the 136-pixel raster, drawn longest ago, goes; that frees enough
  EXPECT_EQ(r->stats().svgEvictions, 1);
  EXPECT_EQ(r->stats().svgRasters, 3);
  EXPECT_EQ(r->stats().svgRasterBytes, bytes[1] + bytes[2] + bytes[3]);
  const int made = r->stats().svgRasterisations;
  show(1);
  EXPECT_EQ(r->stats().svgRasterisations, made) << "a recently drawn size is still cached";
  show(0);
  EXPECT_EQ(r->stats().svgRasterisations, made + 1) << "the evicted size is rasterised again";
}

TEST_F(RendererClipTest, AFrameKeepsEveryPictureItDrawsEvenOverBudget) {
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  r->SetRasterBudget(1);
  Picture({-3, 0, 0}, 1);
  Picture({0, 0, 0}, 1.5f);
  Picture({3, 0, 0}, 2.25f);
  Draw(*r, kSmall);
  EXPECT_EQ(r->stats().sprites, 3);
  EXPECT_EQ(r->stats().svgRasters, 3);
  const int made = r->stats().svgRasterisations;
  for (int i = 0; i < 3; ++i) Draw(*r, kSmall);
  EXPECT_EQ(r->stats().svgRasterisations, made) << "no frame-to-frame thrashing";
  EXPECT_EQ(r->stats().svgEvictions, 0);
}

// While the camera glides every sprite changes size each frame; the size a sprite has just left
// must go at once when over budget, or a moving frame holds twice its pictures.
TEST_F(RendererClipTest, OverBudgetASizeEverySpriteHasLeftGoesAtOnce) {
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  r->SetRasterBudget(1);
  Sprite* s = Picture({0, 0, 0}, 1);
  for (float scale : {1.0f, 1.5f, 2.25f, 3.4f, 1.5f}) {
    SCOPED_TRACE(scale);
    s->transform()->localScale = {scale, scale, 1};
    Draw(*r, kSmall);
    EXPECT_EQ(r->stats().svgRasters, 1);
  }
  EXPECT_EQ(r->stats().svgEvictions, 4);
}

// Four udders share one picture; one of them stretching (drawn first) must not throw out the
// raster the other three still draw later in the same frame.
TEST_F(RendererClipTest, APictureSharedBySpritesStaysUntilTheLastOfThemMovesOn) {
  auto r = Renderer::CreateOffscreen(kSmall, kSmall);
  r->SetRasterBudget(1);
  Sprite* moving = Picture({-3, 0, 0}, 1);
  for (float x : {-1.0f, 1.0f, 3.0f}) Picture({x, 0, 0}, 1);
  Draw(*r, kSmall);
  ASSERT_EQ(r->stats().svgRasters, 1);
  int made = r->stats().svgRasterisations;
  for (float scale : {1.5f, 2.25f, 1.5f, 3.4f}) {
    SCOPED_TRACE(scale);
    moving->transform()->localScale = {scale, scale, 1};
    Draw(*r, kSmall);
    EXPECT_EQ(r->stats().svgRasterisations, made + 1)
        << "only the moving sprite's new size is made";
    EXPECT_EQ(r->stats().svgRasters, 2) << "the shared size and the moving sprite's current one";
    made = r->stats().svgRasterisations;
  }
}

}  // namespace
}  // namespace engine
