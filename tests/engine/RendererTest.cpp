// Renderer behaviour beyond single pictures: SVG raster reuse, sort order, viewports, video.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/Video.h"

namespace engine {
namespace {

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    rt.SetScreen(200, 200, 96);
    renderer = Renderer::CreateOffscreen(200, 200);
    SceneObject* c = SceneObject::Create("Cam");
    c->transform()->localPosition = {0, 0, -10};
    cam = c->AddComponent<Camera>();
    cam->isMain = true;
    cam->halfHeight = 5;  // 20 pixels a unit
    cam->backgroundColor = {0, 0, 1, 1};
  }
  Sprite* Picture(const char* name, Vector3 at, Color tint, int order) {
    SceneObject* o = SceneObject::Create(name);
    o->transform()->localPosition = at;
    auto* s = o->AddComponent<Sprite>();
    s->picture = {"common/demo-shape.svg", 100, {0.5f, 0.5f}};  // 2 x 2 units
    s->color = tint;
    s->drawOrder = order;
    return s;
  }
  PixelImage Frame() {
    rt.RunFrame([&] { renderer->RenderFrame(); });
    return renderer->ReadPixels();
  }
  Runtime rt;
  std::unique_ptr<Renderer> renderer;
  Camera* cam = nullptr;
};

TEST_F(RendererTest, SvgIsRasterisedAgainOnlyWhenItsSizeChangesNotably) {
  Sprite* s = Picture("S", {0, 0, 0}, Color::White(), 0);
  Frame();
  const int first = renderer->stats().svgRasterisations;
  EXPECT_EQ(first, 1);
  for (float k : {1.01f, 1.03f, 0.99f}) {
    s->transform()->localScale = {k, k, 1};
    Frame();
  }
  EXPECT_EQ(renderer->stats().svgRasterisations, first)
      << "a few per cent stays in the same raster";
  s->transform()->localScale = {3, 3, 1};
  Frame();
  EXPECT_EQ(renderer->stats().svgRasterisations, first + 1);
  s->transform()->localScale = {1, 1, 1};
  Frame();
  EXPECT_EQ(renderer->stats().svgRasterisations, first + 1) << "the earlier raster is still cached";
}

// A world text under a gliding camera is drawn at a new pixel size nearly every frame; what it
// leaves behind stays bounded, and a text drawn every frame is never made again meanwhile.
// Large rasters are made a band of rows at a time straight into their texture; drawn pixel for
// pixel, they must show exactly what the rasteriser makes of the whole picture in one piece: a band
// a row out of place, a seam or a missing band would show at the circle's and the corners' edges.
TEST_F(RendererTest, ARasterMadeInBandsShowsWhatTheWholePictureRasterisedAtOnceShows) {
  constexpr int kScreen = 1000;  // 20 pixels a unit; the picture is 40 pixels a unit of scale
  struct Case {
    const char* name;
    float scale;
    int tolerance;  // a crop moves the picture's origin by a fraction in floats: edges round anew
  };
  const Case cases[] = {
      {"whole picture, 800 pixels (2.5 MB, several bands)", 20, 3},
      {"cropped to the screen, 1600 pixels across", 40, 12},
  };
  std::string doc;
  {
    SDL_RWops* rw = SDL_RWFromFile(Resources::Path("common/demo-shape.svg").c_str(), "rb");
    ASSERT_NE(rw, nullptr);
    size_t size = 0;
    void* bytes = SDL_LoadFile_RW(rw, &size, 1);
    ASSERT_NE(bytes, nullptr);
    doc.assign(static_cast<const char*>(bytes), size);
    SDL_free(bytes);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int side = static_cast<int>(40 * c.scale), at = (kScreen - side) / 2;
    SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
    SDL_Surface* whole = IMG_LoadSizedSVG_RW(rw, side, side);
    SDL_RWclose(rw);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->format->format, SDL_PIXELFORMAT_RGBA32);
    rt.SetScreen(kScreen, kScreen, 96);
    cam->halfHeight = static_cast<float>(kScreen) / 40;
    Sprite* s = Picture("Big", {0, 0, 0}, Color::White(), 0);
    s->transform()->localScale = {c.scale, c.scale, 1};
    auto r = Renderer::CreateOffscreen(kScreen, kScreen);
    rt.RunFrame([&] { r->RenderFrame(); });
    const PixelImage frame = r->ReadPixels();
    ASSERT_EQ(r->stats().sprites, 1);
    // Pixels that differ from the one-piece raster blended onto the blue background.
    auto mismatches = [&](int dx, int dy) {
      int bad = 0;
      for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x) {
          const int u = x - at + dx, v = y - at + dy;
          int expect[3] = {0, 0, 255};
          if (u >= 0 && v >= 0 && u < whole->w && v < whole->h) {
            const auto* p = static_cast<const uint8_t*>(whole->pixels) +
                            static_cast<ptrdiff_t>(v) * whole->pitch +
                            static_cast<ptrdiff_t>(u) * 4;
            for (int k = 0; k < 3; ++k) expect[k] = (p[k] * p[3] + expect[k] * (255 - p[3])) / 255;
          }
          const auto got = frame.At(x, y);
          for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - expect[k]) > c.tolerance) {
              ++bad;
              break;
            }
        }
      return bad;
    };
    EXPECT_EQ(mismatches(0, 0), 0);
    // The comparison does see the picture a single row out of place.
    EXPECT_GT(mismatches(0, 1), 100);
    SDL_FreeSurface(whole);
    SceneObject::Destroy(s->object());
    rt.RunFrame();
  }
}

TEST_F(RendererTest, ATextChangingSizeEveryFrameKeepsFacesAndTexturesBounded) {
  auto text = [](const char* s, float size, Vector3 at) {
    SceneObject* o = SceneObject::Create(s);
    o->transform()->localPosition = at;
    auto* t = o->AddComponent<WorldText>();
    t->text = s;
    t->lineHeight = size;
    return t;
  };
  text("best 12.5 s", 0.5f, {0, 4, 0});
  WorldText* gliding = text("tap to start", 0.5f, {0, -2, 0});
  Frame();
  const int made = renderer->stats().textRenders;
  size_t largest = 0;
  for (int i = 1; i <= 60; ++i) {
    gliding->lineHeight = static_cast<float>(12 + i) / 20;  // one pixel larger each frame
    Frame();
    largest = std::max(largest, renderer->stats().textBytes);
  }
  EXPECT_EQ(renderer->stats().textRenders, made + 60) << "only the gliding text is made again";
  EXPECT_LE(renderer->stats().fontFaces, 8);
  EXPECT_LT(largest, size_t{3} << 19) << "about a megabyte, plus the frame's own textures";
  EXPECT_GT(largest, size_t{1} << 19);
}

TEST_F(RendererTest, AMissingFontFallsBackToTheDefaultEveryFrameAndWarnsOnce) {
  SceneObject* o = SceneObject::Create("T");
  auto* t = o->AddComponent<WorldText>();
  t->text = "12.5 s";
  t->font = "fonts/no-such-font.ttf";
  std::vector<std::string> warnings;
  auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) warnings.emplace_back(line);
  });
  for (int i = 0; i < 3; ++i) {
    t->lineHeight = i < 2 ? 0.5f : 0.75f;  // the third frame asks for another size
    Frame();
    EXPECT_EQ(renderer->stats().texts, 1) << "frame " << i;
  }
  Log::SetSink(std::move(old));
  EXPECT_EQ(warnings.size(), 2u) << "once for each size asked for, not each frame";
}

TEST_F(RendererTest, HigherSortingOrderDrawsOnTopAndTiesKeepCreationOrder) {
  Picture("Red", {0, 0, 0}, {1, 0, 0, 1}, 5);
  Picture("Green", {0, 0, 0}, {0, 1, 0, 1}, 1);
  Picture("Yellow", {0.5f, 0, 0}, {1, 1, 0, 1}, 5);
  PixelImage img = Frame();
  // At (-0.8, 0.8) world only Red and Green overlap: Red (order 5) wins. At (0.8, 0) all three
  // overlap: Yellow wins the tie with Red by coming later.
  auto at = [&](float wx, float wy) {
    return img.AtBottomLeft(static_cast<int>(100 + wx * 20), static_cast<int>(100 + wy * 20));
  };
  EXPECT_EQ(at(-0.8f, 0.5f)[0], 0xe8);
  EXPECT_EQ(at(-0.8f, 0.5f)[1], 0);
  EXPECT_EQ(at(0.8f, 0.5f)[1], 0x77);
  EXPECT_EQ(at(0.8f, 0.5f)[0], 0xe8);
}

// Each frame draws again only what changed since the last one, over the pixels that one left.
// After every kind of change the picture equals one drawn whole by a renderer seeing the scene
// for the first time: a change missed, or an area drawn without what lies under it, shows there.
TEST_F(RendererTest, OnlyWhatChangedIsDrawnAgainAndTheFrameEqualsOneDrawnWhole) {
  Sprite* under = Picture("Under", {-1, 0, 0}, {1, 0, 0, 1}, 0);
  Sprite* over = Picture("Over", {0.5f, 0.5f, 0}, {0, 1, 0, 0.6f}, 1);
  Picture("Far", {-3, -3, 0}, Color::White(), 2);
  Frame();
  EXPECT_EQ(renderer->stats().redrawnPixels, 200 * 200) << "the first frame is drawn whole";
  Frame();
  EXPECT_EQ(renderer->stats().redrawnPixels, 0) << "nothing changed, nothing drawn";

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"the top sprite moves",
       [&] {
         over->transform()->localPosition = {1.2f, 0.2f, 0};
       }},
      {"the one under it changes tint",
       [&] {
         under->color = {0, 0, 1, 1};
       }},
      {"the top one goes under", [&] { over->drawOrder = -1; }},
      {"a sprite is switched off", [&] { under->SetEnabled(false); }},
      {"the camera's clear changes",
       [&] {
         cam->backgroundColor = {1, 1, 0, 1};
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    const PixelImage now = Frame();
    const int64_t redrawn = renderer->stats().redrawnPixels;
    EXPECT_GT(redrawn, 0);
    std::unique_ptr<Renderer> fresh = Renderer::CreateOffscreen(200, 200);
    fresh->RenderFrame();
    const PixelImage whole = fresh->ReadPixels();
    ASSERT_EQ(now.rgba.size(), whole.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < now.rgba.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(now.rgba[i + c] - whole.rgba[i + c]) > 2) {
          ++differing;
          break;
        }
    EXPECT_EQ(differing, 0u);
    Frame();
    EXPECT_EQ(renderer->stats().redrawnPixels, 0);
  }
}

TEST_F(RendererTest, AMovingSpriteRedrawsAboutItsOldAndNewPlaceOnly) {
  Picture("Still", {-2, 2, 0}, Color::White(), 0);
  Sprite* moving = Picture("Moving", {2, -2, 0}, Color::White(), 1);
  Frame();
  moving->transform()->localPosition = {2.1f, -2, 0};
  Frame();
  // 2 x 2 units are 40 x 40 pixels; moved by 2 pixels, with a pixel of slack on each side.
  EXPECT_GT(renderer->stats().redrawnPixels, 40 * 40);
  EXPECT_LE(renderer->stats().redrawnPixels, 46 * 46);
}

TEST_F(RendererTest, CameraDrawsOnlyInsideItsViewportAndDisabledRenderersAreSkipped) {
  cam->rect = {0.5f, 0, 0.5f, 1};  // right half
  Sprite* s = Picture("S", {0, 0, 0}, Color::White(), 0);
  PixelImage img = Frame();
  EXPECT_EQ(img.AtBottomLeft(20, 100)[2], 0) << "left half uncovered: black";
  EXPECT_EQ(img.AtBottomLeft(180, 100)[2], 255) << "right half cleared to blue";
  // The sprite is centred in the viewport (still 20 pixels a unit); its orange rim 15 pixels out.
  EXPECT_EQ(img.AtBottomLeft(150 + 15, 100)[0], 0xe8);
  EXPECT_EQ(img.AtBottomLeft(150 + 15, 100)[2], 0x2e);
  s->SetEnabled(false);
  img = Frame();
  EXPECT_EQ(img.AtBottomLeft(165, 100)[2], 255);
}

class StillPicture : public IVideoDecoder {
 public:
  bool Open(const std::string&, std::string&) override { return true; }
  double FrameRate() const override { return 1; }
  bool Next(VideoFrame& f, std::string&) override {
    f.width = 4;
    f.height = 2;
    f.rgba.assign(static_cast<std::size_t>(f.width) * f.height * 4, 0);
    for (size_t i = 0; i < f.rgba.size(); i += 4) f.rgba[i + 1] = f.rgba[i + 3] = 255;  // green
    return true;
  }
};

TEST_F(RendererTest, VideoIsLetterboxedIntoTheCameraViewport) {
  SetVideoDecoderFactory([] { return std::make_unique<StillPicture>(); });
  auto* vp = cam->object()->AddComponent<VideoPlayer>();
  vp->clip = "any";
  Frame();
  PixelImage img = Frame();
  SetVideoDecoderFactory({});
  // A 2:1 picture in a square viewport: 200 x 100 in the middle, bars of background above and
  // below.
  EXPECT_EQ(img.AtBottomLeft(100, 100)[1], 255);
  EXPECT_EQ(img.AtBottomLeft(100, 100)[2], 0);
  EXPECT_EQ(img.AtBottomLeft(100, 190)[2], 255);
  EXPECT_EQ(img.AtBottomLeft(100, 10)[2], 255);
}

}  // namespace
}  // namespace engine
