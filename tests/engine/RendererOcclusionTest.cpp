// Drawing left out under solid copies changes no pixel: a stack of magnified, shrunk and mirrored
// pictures with see-through rounded corners, each frame compared byte for byte with the same
// scene drawn whole, every layer anew (PAILTAP_RENDER_DIRECT=1), as the scene changes.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Camera.h"
#include "engine/Renderer.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "support/ScopedEnv.h"

namespace engine {
namespace {

constexpr int kScreen = 240;

class RendererOcclusionTest : public ::testing::Test {
 protected:
  RendererOcclusionTest() {
    rt.SetScreen(kScreen, kScreen, 96);
    renderer = Renderer::CreateOffscreen(kScreen, kScreen);
    SceneObject* c = SceneObject::Create("Cam");
    c->transform()->localPosition = {0, 0, -10};
    cam = c->AddComponent<Camera>();
    cam->isMain = true;
    cam->halfHeight = 6;  // 20 pixels a unit
    cam->backgroundColor = {0.1f, 0.2f, 0.9f, 1};
  }
  // The picture is 2 x 2 units at scale 1, a square with see-through rounded corners.
  Sprite* Picture(Vector3 at, float scale, Color tint, int order) {
    SceneObject* o = SceneObject::Create("S");
    o->transform()->localPosition = at;
    o->transform()->localScale = {scale, scale, 1};
    auto* s = o->AddComponent<Sprite>();
    s->picture = {"common/demo-shape.svg", 100, {0.5f, 0.5f}};
    s->color = tint;
    s->drawOrder = order;
    return s;
  }
  PixelImage Frame() {
    rt.RunFrame([&] { renderer->RenderFrame(); });
    return renderer->ReadPixels();
  }
  // The scene as it is now, drawn whole by a renderer that leaves nothing out.
  static PixelImage Whole() {
    pailtap::test::ScopedEnv direct("PAILTAP_RENDER_DIRECT", "1");
    std::unique_ptr<Renderer> r = Renderer::CreateOffscreen(kScreen, kScreen);
    r->RenderFrame();
    EXPECT_EQ(r->stats().skippedPixels, 0);
    return r->ReadPixels();
  }
  static size_t Differing(const PixelImage& a, const PixelImage& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
      n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
           a.rgba[i + 2] != b.rgba[i + 2];
    return n;
  }
  Runtime rt;
  std::unique_ptr<Renderer> renderer;
  Camera* cam = nullptr;
};

TEST_F(RendererOcclusionTest, WhatSolidCopiesHideIsLeftOutAndEveryFrameEqualsOneDrawnWhole) {
  Sprite* under = Picture({-1.3f, 0.4f, 0}, 1.3f, {1, 0, 0, 1}, 0);
  Sprite* mid = Picture({0.9f, -0.7f, 0}, 0.8f, {0, 1, 0, 0.7f}, 1);
  mid->flipX = true;
  // Magnified by a factor that lands its corners' edges between texels.
  Sprite* big = Picture({0.23f, 0.11f, 0}, 2.37f, Color::White(), 2);
  Sprite* solidOnTop = Picture({1.9f, 1.7f, 0}, 0.61f, {0.9f, 0.8f, 0.2f, 1}, 3);
  solidOnTop->flipY = true;
  Sprite* faded = Picture({-1.2f, -1.5f, 0}, 1.1f, {1, 1, 1, 0.99f}, 4);

  PixelImage now = Frame();
  EXPECT_EQ(Differing(now, Whole()), 0u);
  // The big one hides most of the clear and of the red one under it.
  const int64_t first = renderer->stats().skippedPixels;
  EXPECT_GT(first, 80 * 80);

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"the big one moves by part of a pixel",
       [&] {
         big->transform()->localPosition = {0.31f, 0.04f, 0};
       }},
      {"the one under it changes tint",
       [&] {
         under->color = {1, 1, 0, 1};
       }},
      {"the big one grows",
       [&] {
         big->transform()->localScale = {2.51f, 2.51f, 1};
       }},
      {"the small solid one turns",
       [&] { solidOnTop->transform()->localRotation = Quaternion::FromZDegrees(17); }},
      {"the big one is mirrored", [&] { big->flipX = true; }},
      {"the big one fades",
       [&] {
         big->color = {1, 1, 1, 0.8f};
       }},
      {"the faded one goes solid", [&] { faded->color = Color::White(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    now = Frame();
    EXPECT_GT(renderer->stats().redrawnPixels, 0);
    EXPECT_EQ(Differing(now, Whole()), 0u);
  }
}

// A picture that appears wholly under a solid one costs no raster; as soon as a part of it shows
// it is rasterised, and what the frame shows is what a renderer drawing everything shows.
TEST_F(RendererOcclusionTest, APictureWhollyUnderASolidOneIsRasterisedOnlyOnceItShows) {
  Picture({0, 0, 0}, 2.5f, Color::White(), 2);  // 100 pixels across, solid but for its corners
  Frame();
  const int made = renderer->stats().svgRasterisations;
  Sprite* under = Picture({0.2f, -0.1f, 0}, 0.9f, {0, 1, 0, 1}, 1);  // 36 pixels, in its middle
  EXPECT_EQ(Differing(Frame(), Whole()), 0u);
  EXPECT_EQ(renderer->stats().svgRasterisations, made) << "nothing of it shows";
  under->color = {1, 0, 0, 1};
  EXPECT_EQ(Differing(Frame(), Whole()), 0u);
  EXPECT_EQ(renderer->stats().svgRasterisations, made) << "changed, and still hidden";

  const std::vector<std::pair<const char*, Vector3>> outOfHiding = {
      {"under a see-through corner", {2.2f, 2.2f, 0}}, {"half out", {3.0f, 0, 0}}};
  for (const auto& [where, at] : outOfHiding) {
    SCOPED_TRACE(where);
    under->transform()->localPosition = at;
    EXPECT_EQ(Differing(Frame(), Whole()), 0u);
    EXPECT_EQ(renderer->stats().svgRasterisations, made + 1) << "made once, when it first shows";
    under->transform()->localPosition = {0.2f, -0.1f, 0};
    EXPECT_EQ(Differing(Frame(), Whole()), 0u) << "hidden again";
  }
}

// A raster that the frames of a glide show nothing of for a while is freed; when its picture
// shows again it is made again. A still camera keeps what is hidden.
TEST_F(RendererOcclusionTest, ARasterLongHiddenWhileTheCameraGlidesIsFreedAndMadeAgain) {
  Picture({0, 0, 0}, 8, {0.5f, 0.5f, 0.5f, 1}, 0);  // past the screen: a pan redraws it all
  Sprite* under = Picture({-2.5f, 0, 0}, 0.9f, {0, 1, 0, 1}, 1);
  Sprite* top = Picture({2.5f, 0, 0}, 2.5f, Color::White(), 2);
  Frame();
  const size_t both = renderer->stats().svgRasterBytes;
  top->transform()->localPosition = under->transform()->localPosition;
  const auto pan = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      cam->transform()->localPosition.x += 0.05f;  // a pixel: every copy moves
      Frame();
    }
  };
  pan(30);
  EXPECT_EQ(renderer->stats().svgRasterBytes, both) << "no glide: kept";
  cam->glideEnd = Camera::Framing{{10, 0, -10}, cam->halfHeight};
  pan(5);
  EXPECT_EQ(renderer->stats().svgRasterBytes, both) << "hidden a moment: kept";
  pan(30);
  EXPECT_LT(renderer->stats().svgRasterBytes, both) << "hidden for long: freed";
  cam->glideEnd.reset();
  const int made = renderer->stats().svgRasterisations;
  top->transform()->localPosition.x += 3;
  EXPECT_EQ(Differing(Frame(), Whole()), 0u);
  EXPECT_EQ(renderer->stats().svgRasterisations, made + 1);
  EXPECT_EQ(renderer->stats().svgRasterBytes, both);
}

}  // namespace
}  // namespace engine
