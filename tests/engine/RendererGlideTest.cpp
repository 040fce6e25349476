// A camera gliding to a framing it announces: the pictures are rasterised once for the end of
// the glide and scaled on the way, and what a glide frame shows is the same picture a still
// camera at that framing shows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/Renderer.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

constexpr int kSize = 200;
constexpr int kGlideFrames = 64;  // a second at 60 frames a second, as the game's glide
// From 5 to 20 pixels a world unit: the large picture is one screen wide at the start and cut to
// the part on screen at the end.
const Camera::Framing kStart{{0, 0, -10}, 20}, kEnd{{1.5f, -1.0f, -10}, 5};

class RendererGlideTest : public ::testing::Test {
 protected:
  RendererGlideTest() {
    rt.SetScreen(kSize, kSize, 96);
    SceneObject* c = SceneObject::Create("Cam");
    cam = c->AddComponent<Camera>();
    cam->isMain = true;
    cam->backgroundColor = {0, 0, 1, 1};
    Picture({0, 0, 0}, 20);        // 40 units across
    Picture({2.0f, -1.5f, 0}, 1);  // 2 units across
    Picture({-6.0f, 4.0f, 0}, 2)->flipX = true;
    Place(kStart);
  }
  Sprite* Picture(Vector3 at, float scale) {
    SceneObject* o = SceneObject::Create("S");
    o->transform()->localPosition = at;
    o->transform()->localScale = {scale, scale, 1};
    auto* s = o->AddComponent<Sprite>();
    s->picture = {"common/demo-shape.svg", 100, {0.3f, 0.6f}};
    return s;
  }
  void Place(const Camera::Framing& f) {
    cam->transform()->localPosition = f.position;
    cam->halfHeight = f.halfHeight;
  }
  // The framing `t` of the way along the glide: position straight, size by equal ratios.
  static Camera::Framing Along(float t) {
    return {Vector3::Lerp(kStart.position, kEnd.position, t),
            kStart.halfHeight * std::pow(kEnd.halfHeight / kStart.halfHeight, t)};
  }
  void Draw(Renderer& r) {
    rt.RunFrame([&] { r.RenderFrame(); });
  }
  Runtime rt;
  Camera* cam = nullptr;
};

// Pixels off by more than `tolerance` in some channel, allowing a slip of two pixels: a scaled
// copy cut at the viewport starts at a whole texel, up to a pixel off at twice the size, and the
// still camera's own cropped raster is cut on a grid of its own.
int Mismatches(const PixelImage& a, const PixelImage& b, int tolerance) {
  constexpr int kSlip = 2;
  int bad = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const auto p = a.At(x, y);
      const auto near = [&](int ox, int oy) {
        const auto q = b.At(x + ox, y + oy);
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - q[c]));
        return worst <= tolerance;
      };
      bool matched = near(0, 0);
      for (int oy = -kSlip; oy <= kSlip && !matched; ++oy)
        for (int ox = -kSlip; ox <= kSlip && !matched; ++ox) matched = near(ox, oy);
      bad += !matched;
    }
  return bad;
}

TEST_F(RendererGlideTest, AGlideRasterisesEachPictureOnceForItsEndAndNothingOnArrival) {
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  const int atStart = r->stats().svgRasterisations;
  cam->glideEnd = kEnd;
  for (int i = 1; i <= kGlideFrames; ++i) {
    SCOPED_TRACE(i);
    const int before = r->stats().svgRasterisations;
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
    EXPECT_EQ(r->stats().sprites, 3);
    EXPECT_LE(r->stats().svgRasterisations - before, 1) << "one end raster a frame at most";
  }
  EXPECT_LE(r->stats().svgRasterisations - atStart, 3) << "one raster per sprite for the end";
  // The large picture's start raster still fills around its cropped end raster to the last.
  EXPECT_LE(r->stats().svgRasters, 4) << "the sizes the glide left behind are freed on the way";
  cam->glideEnd.reset();
  const int arrived = r->stats().svgRasterisations;
  for (int i = 0; i < 3; ++i) Draw(*r);
  EXPECT_EQ(r->stats().svgRasterisations, arrived) << "the end rasters are the close-up's own";
}

// Gliding outward, the end's view is not on screen to be judged: every picture there gets its
// end raster on the way all the same, and the arrival rasterises nothing.
TEST_F(RendererGlideTest, AGlideOutwardStillHasEveryEndRasterMadeOnTheWay) {
  Place(kEnd);
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  cam->glideEnd = kStart;
  for (int i = kGlideFrames - 1; i >= 0; --i) {
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
  }
  cam->glideEnd.reset();
  const int arrived = r->stats().svgRasterisations;
  for (int i = 0; i < 3; ++i) Draw(*r);
  EXPECT_EQ(r->stats().svgRasterisations, arrived) << "the farm's rasters were made on the way";
}

// What the game shows when a glide arrives (the hint, the controls) is hidden on the way; its
// rasters for the end are made on the way all the same, so the arrival frame rasterises nothing.
TEST_F(RendererGlideTest, AHiddenPictureShownOnArrivalIsRasterisedOnTheWay) {
  Sprite* hint = Picture({2.5f, -0.5f, 0}, 1.5f);
  hint->object()->SetActive(false);
  Sprite* elsewhere = Picture({-30, 0, 0}, 1.23f);  // never on screen at the end
  elsewhere->object()->SetActive(false);
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  cam->glideEnd = kEnd;
  for (int i = 1; i <= kGlideFrames; ++i) {
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
    EXPECT_EQ(r->stats().sprites, 3) << "hidden pictures are not drawn on the way";
  }
  cam->glideEnd.reset();
  const int arrived = r->stats().svgRasterisations;
  hint->object()->SetActive(true);
  Draw(*r);
  EXPECT_EQ(r->stats().sprites, 4);
  EXPECT_EQ(r->stats().svgRasterisations, arrived) << "the hint's raster was made on the way";
  elsewhere->object()->SetActive(true);
  elsewhere->transform()->localPosition = {1.5f, -1.0f, 0};
  Draw(*r);
  EXPECT_EQ(r->stats().svgRasterisations, arrived + 1) << "nothing was made for what stayed off";
}

// What lies wholly under a solid picture at the end of a glide gets no raster for the end, on the
// way or on arrival; it is rasterised once it shows.
TEST_F(RendererGlideTest, PicturesHiddenAtTheEndGetNoRasterForIt) {
  const auto centred = [&](float scale) {
    Sprite* s = Picture(kEnd.position + Vector3{0, 0, 10}, scale);
    s->picture.pivot = {0.5f, 0.5f};
    return s;
  };
  centred(9);                 // shows around the one above it until the end
  Sprite* over = centred(7);  // covers the end's view, corners and all
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  const int atStart = r->stats().svgRasterisations;
  cam->glideEnd = kEnd;
  for (int i = 1; i <= kGlideFrames; ++i) {
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
    ASSERT_EQ(r->stats().sprites, 5);
  }
  EXPECT_EQ(r->stats().svgRasterisations - atStart, 1) << "the one on top alone";
  cam->glideEnd.reset();
  const int arrived = r->stats().svgRasterisations;
  Draw(*r);
  EXPECT_EQ(r->stats().svgRasterisations, arrived) << "the hidden ones stay unmade";
  const auto still = [&] {
    auto fresh = Renderer::CreateOffscreen(kSize, kSize);
    Draw(*fresh);
    return fresh->ReadPixels();
  };
  EXPECT_EQ(Mismatches(r->ReadPixels(), still(), 0), 0);
  over->object()->SetActive(false);
  Draw(*r);
  EXPECT_EQ(r->stats().svgRasterisations, arrived + 4) << "the four it hid, each once";
  EXPECT_EQ(Mismatches(r->ReadPixels(), still(), 0), 0);
}

// A world text on the way is made once per size step of the glide, not at each of its sizes.
TEST_F(RendererGlideTest, AGlidingTextIsMadeOncePerSizeStepNotEveryFrame) {
  SceneObject* o = SceneObject::Create("T");
  o->transform()->localPosition = {1.5f, -1.0f, 0};
  auto* text = o->AddComponent<WorldText>();
  text->text = "tap to start";
  text->lineHeight = 3;  // 15 pixels high at the start, 60 at the end
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  const int before = r->stats().textRenders;
  cam->glideEnd = kEnd;
  for (int i = 1; i <= kGlideFrames; ++i) {
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
    ASSERT_EQ(r->stats().texts, 1) << "frame " << i;
  }
  // Four times larger at the end: twelve steps of 12.5 %, and one more for a step's rounding.
  EXPECT_LE(r->stats().textRenders - before, 13);
  EXPECT_GE(r->stats().textRenders - before, 6) << "the text does grow on the way";
}

// A world text the glide leaves behind is not made at the sizes it would have off screen; back on
// screen it is, as a renderer that never saw it shows it.
TEST_F(RendererGlideTest, AWorldTextOffScreenIsNotMade) {
  const Vector3 where{-18, 18, 0};  // near the start's corner, far off at the end
  SceneObject* o = SceneObject::Create("T");
  o->transform()->localPosition = where;
  auto* text = o->AddComponent<WorldText>();
  text->text = "tap to start";
  text->lineHeight = 1;  // about 7 units wide
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  ASSERT_EQ(r->stats().textRenders, 1);
  cam->glideEnd = kEnd;
  int offFrames = 0;
  for (int i = 1; i <= kGlideFrames; ++i) {
    const Camera::Framing f = Along(static_cast<float>(i) / kGlideFrames);
    Place(f);
    const int before = r->stats().textRenders;
    Draw(*r);
    // A view ten units clear of the anchor cannot show any of the text.
    const float gap =
        std::max(std::fabs(where.x - f.position.x), std::fabs(where.y - f.position.y)) -
        f.halfHeight;
    if (gap < 10) continue;
    ++offFrames;
    EXPECT_EQ(r->stats().textRenders, before) << "frame " << i;
  }
  ASSERT_GT(offFrames, kGlideFrames / 3) << "the glide does leave the text behind";
  cam->glideEnd.reset();
  const int arrived = r->stats().textRenders;
  Draw(*r);
  EXPECT_EQ(r->stats().textRenders, arrived) << "nothing made for it on arrival";
  o->transform()->localPosition = kEnd.position + Vector3{0, 0, 10};
  Draw(*r);
  EXPECT_EQ(r->stats().textRenders, arrived + 1) << "back on screen, it is made";
  auto fresh = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*fresh);
  EXPECT_EQ(Mismatches(r->ReadPixels(), fresh->ReadPixels(), 0), 0);
}

// Each frame of the way, beside a renderer that has only ever seen a still camera there: a band
// of the large picture left out or drawn from the wrong part shows as a large patch.
TEST_F(RendererGlideTest, EveryGlideFrameShowsWhatAStillCameraThereShows) {
  constexpr int kAllowed = kSize * kSize / 200;  // edges scaled from a raster of another size
  auto r = Renderer::CreateOffscreen(kSize, kSize);
  Draw(*r);
  cam->glideEnd = kEnd;
  int worst = 0;
  for (int i = 1; i <= kGlideFrames; ++i) {
    Place(Along(static_cast<float>(i) / kGlideFrames));
    Draw(*r);
    if (i % 3 != 0) continue;  // every third frame is compared: each way of drawing shows
    const PixelImage gliding = r->ReadPixels();
    cam->glideEnd.reset();
    auto still = Renderer::CreateOffscreen(kSize, kSize);
    Draw(*still);
    const PixelImage reference = still->ReadPixels();
    cam->glideEnd = kEnd;
    const int bad = Mismatches(gliding, reference, 48);
    worst = std::max(worst, bad);
    EXPECT_LE(bad, kAllowed) << "frame " << i;
  }
  // The comparison does see a picture drawn out of place.
  auto still = Renderer::CreateOffscreen(kSize, kSize);
  cam->glideEnd.reset();
  Place(Along(0.5f));
  Draw(*still);
  const PixelImage half = still->ReadPixels();
  Place(Along(0.6f));
  Draw(*still);
  EXPECT_GT(Mismatches(half, still->ReadPixels(), 48), kAllowed);
  RecordProperty("worst_mismatches", worst);
}

}  // namespace
}  // namespace engine
