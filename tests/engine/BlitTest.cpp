// Our blitter held against SDL's software renderer drawing the same copies (scaled up and down,
// mirrored, turned, tinted, blended or copied), and on its own where SDL's answer is not the point:
// clipping at every edge, alpha at its ends, one-pixel sources and targets; and every one of its
// code paths, byte for byte, against the sums written out one channel at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "engine/Blit.h"

namespace engine {
namespace {

// A picture of `w` x `h` pixels in memory, alpha in the top byte.
struct Pixmap {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  Pixmap(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  Blit::Source source() const { return {px.data(), w, h, w * 4}; }
  Blit::Target target() { return {px.data(), w, h, w * 4}; }
};

// Colours and alphas that vary in every direction, with see-through and solid texels among them.
Pixmap Pattern(int w, int h) {
  Pixmap img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = (x + y) % 5 == 0       ? 0
                         : (x * 3 + y) % 4 == 0 ? 255
                                                : 40 + (x * 37 + y * 11) % 200;
      img.at(x, y) = a << 24 | uint32_t(x * 29 % 256) << 16 | uint32_t(y * 53 % 256) << 8 |
                     uint32_t((x + y) * 17 % 256);
    }
  return img;
}

int Channel(uint32_t p, int c) { return static_cast<int>(p >> (8 * c) & 0xffu); }
int Gap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(Channel(a, c) - Channel(b, c)));
  return worst;
}

struct Case {
  const char* name;
  int srcW, srcH;
  Blit::Rect src, dst;
  bool flipX, flipY, blend;
  uint8_t r, g, b, a;
};
std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

// What SDL's software renderer draws onto `background`: `draw` makes its copies of `texels`
// (a texture sampled bilinearly, blended or not).
template <class Draw>
Pixmap SdlDrawing(const Pixmap& background, const Pixmap& texels, bool blend, Draw draw) {
  Pixmap out = background;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(out.px.data(), out.w, out.h, 32,
                                                            out.w * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     texels.w, texels.h);
  SDL_UpdateTexture(t, nullptr, texels.px.data(), texels.w * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  draw(r, t);
  SDL_RenderFlush(r);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
  return out;
}

// What SDL's software renderer draws for the same copy onto the same background.
Pixmap SdlDraws(const Case& c, const Pixmap& texels, const Pixmap& background) {
  return SdlDrawing(background, texels, c.blend, [&](SDL_Renderer* r, SDL_Texture* t) {
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    const SDL_Rect src{c.src.x, c.src.y, c.src.w, c.src.h};
    const SDL_Rect dst{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
    const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
    if (flip)
      SDL_RenderCopyEx(r, t, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    else
      SDL_RenderCopy(r, t, &src, &dst);
  });
}

Blit::Copy CopyOf(const Case& c) {
  Blit::Copy copy;
  copy.src = c.src;
  copy.dst = c.dst;
  copy.flipX = c.flipX, copy.flipY = c.flipY, copy.blend = c.blend;
  copy.r = c.r, copy.g = c.g, copy.b = c.b, copy.a = c.a;
  return copy;
}

class BlitTest : public ::testing::TestWithParam<Case> {};

// The renderer's reference pictures were drawn by SDL: its blenders truncate where ours round, a
// few levels at most; a shifted texel or a wrong weight is off by twenty or more in this pattern.
TEST_P(BlitTest, DrawsWhatTheSoftwareRendererDraws) {
  const Case& c = GetParam();
  const Pixmap texels = Pattern(c.srcW, c.srcH);
  Pixmap background(64, 48);
  for (int y = 0; y < background.h; ++y)
    for (int x = 0; x < background.w; ++x)
      background.at(x, y) = 0xff000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x60u;
  const Pixmap sdl = SdlDraws(c, texels, background);
  Pixmap ours = background;
  Blit::Draw(texels.source(), ours.target(), CopyOf(c), {0, 0, ours.w, ours.h});
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < ours.h; ++y)
    for (int x = 0; x < ours.w; ++x)
      if (const int g = Gap(ours.at(x, y), sdl.at(x, y)); g > worst) worst = g, wx = x, wy = y;
  EXPECT_LE(worst, 4) << "at " << wx << "," << wy;
}

INSTANTIATE_TEST_SUITE_P(Copies, BlitTest,
                         ::testing::Values(Case{"same_size",
                                                20,
                                                16,
                                                {0, 0, 20, 16},
                                                {5, 7, 20, 16},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"up_2x",
                                                12,
                                                10,
                                                {0, 0, 12, 10},
                                                {3, 2, 24, 20},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"up_uneven",
                                                9,
                                                7,
                                                {0, 0, 9, 7},
                                                {1, 4, 50, 31},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"down_uneven",
                                                80,
                                                60,
                                                {0, 0, 80, 60},
                                                {2, 3, 37, 29},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"part_of_source",
                                                40,
                                                30,
                                                {7, 5, 21, 13},
                                                {4, 4, 30, 19},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"stretched_one_way",
                                                30,
                                                20,
                                                {0, 0, 30, 20},
                                                {0, 0, 30, 41},
                                                false,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"copied_not_blended",
                                                15,
                                                15,
                                                {0, 0, 15, 15},
                                                {6, 6, 33, 27},
                                                false,
                                                false,
                                                false,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"tinted_and_faded",
                                                16,
                                                12,
                                                {0, 0, 16, 12},
                                                {8, 3, 40, 30},
                                                false,
                                                false,
                                                true,
                                                200,
                                                90,
                                                30,
                                                128},
                                           Case{"mirrored_same_size",
                                                20,
                                                16,
                                                {0, 0, 20, 16},
                                                {10, 5, 20, 16},
                                                true,
                                                false,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255},
                                           Case{"mirrored_scaled",
                                                14,
                                                11,
                                                {0, 0, 14, 11},
                                                {2, 2, 45, 36},
                                                true,
                                                true,
                                                true,
                                                255,
                                                255,
                                                255,
                                                255}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of `cut` that are not those of `whole` inside the clip, or not the background outside.
int NotTheWholeCut(const Pixmap& cut, const Pixmap& whole, const Blit::Rect& clip, uint32_t back) {
  int wrong = 0;
  for (int y = 0; y < cut.h; ++y)
    for (int x = 0; x < cut.w; ++x) {
      const bool inside = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
      wrong += cut.at(x, y) != (inside ? whole.at(x, y) : back);
    }
  return wrong;
}

// A clipped copy draws exactly the pixels of the whole copy that lie in the clip, and nothing
// outside it, at each edge and corner of the copy (and past the target's own edges).
TEST(BlitClipTest, AClippedCopyIsTheWholeCopyCutToTheClip) {
  const Pixmap texels = Pattern(13, 9);
  Blit::Copy copy;
  copy.src = {0, 0, 13, 9};
  copy.dst = {-6, -5, 44, 31};  // sticks out past the target's top-left corner
  constexpr uint32_t kBack = 0xff204060u;
  Pixmap whole(30, 24, kBack);
  Blit::Draw(texels.source(), whole.target(), copy, {0, 0, 30, 24});
  const Blit::Rect clips[] = {{0, 0, 30, 24}, {0, 0, 7, 24}, {23, 0, 7, 24},     {0, 0, 30, 5},
                              {0, 19, 30, 5}, {3, 4, 9, 6},  {-10, -10, 15, 15}, {25, 20, 40, 40},
                              {12, 12, 1, 1}, {5, 5, 0, 8}};
  for (const Blit::Rect& clip : clips) {
    SCOPED_TRACE(::testing::Message() << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h);
    Pixmap cut(30, 24, kBack);
    Blit::Draw(texels.source(), cut.target(), copy, clip);
    EXPECT_EQ(NotTheWholeCut(cut, whole, clip, kBack), 0);
  }
}

// A turned copy against SDL's software renderer turning the same copy: on a smooth picture a
// turn the other way, about another point or mirrored after instead of before lands texels tens of
// levels off; SDL scales and then turns in two passes, so its edges and its sums differ a little.
TEST(BlitTurnTest, DrawsWhatTheSoftwareRendererDrawsTurned) {
  struct TurnCase {
    const char* name;
    double degrees;
    Blit::Rect dst;
    float cx, cy;  // from the destination's corner
    bool flipX, flipY;
  };
  const TurnCase cases[] = {
      {"30_about_the_middle", 30, {20, 14, 30, 20}, 15, 10, false, false},
      {"quarter_turn", 90, {20, 14, 30, 20}, 15, 10, false, false},
      {"back_about_a_corner", -40, {24, 8, 26, 18}, 0, 0, false, false},
      {"mirrored_then_turned", 200, {18, 12, 28, 24}, 9, 18, true, false},
      {"slight_shake", 3.5, {10, 10, 40, 30}, 13, 29, false, true},
  };
  // Colour that changes a little from texel to texel in both directions, alpha as well.
  Pixmap texels(24, 16);
  for (int y = 0; y < texels.h; ++y)
    for (int x = 0; x < texels.w; ++x)
      texels.at(x, y) = uint32_t(150 + x * 4) << 24 | uint32_t(x * 10) << 16 |
                        uint32_t(y * 15) << 8 | uint32_t(200 - x * 3 - y * 4);
  constexpr uint32_t kBack = 0xff204060u;
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixmap sdl =
        SdlDrawing(Pixmap(72, 56, kBack), texels, true, [&](SDL_Renderer* r, SDL_Texture* t) {
          const SDL_FRect dst{float(c.dst.x), float(c.dst.y), float(c.dst.w), float(c.dst.h)};
          const SDL_FPoint centre{c.cx, c.cy};
          const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
          SDL_RenderCopyExF(r, t, nullptr, &dst, c.degrees, &centre,
                            static_cast<SDL_RendererFlip>(flip));
        });
    Pixmap ours(72, 56, kBack);
    Blit::Copy copy;
    copy.src = {0, 0, texels.w, texels.h};
    copy.dst = c.dst;
    copy.flipX = c.flipX, copy.flipY = c.flipY;
    Blit::DrawTurned(texels.source(), ours.target(), copy, {c.degrees, c.cx, c.cy},
                     {0, 0, ours.w, ours.h});
    // Pixels drawn by one side only lie on the turned rectangle's outline; inside, the two agree.
    int drawnBoth = 0, drawnOne = 0, worst = 0;
    for (int y = 0; y < ours.h; ++y)
      for (int x = 0; x < ours.w; ++x) {
        const bool a = ours.at(x, y) != kBack, b = sdl.at(x, y) != kBack;
        if (a && b) {
          ++drawnBoth;
          worst = std::max(worst, Gap(ours.at(x, y), sdl.at(x, y)));
        } else if (a != b) {
          ++drawnOne;
        }
      }
    EXPECT_GT(drawnBoth, c.dst.w * c.dst.h * 3 / 4);
    EXPECT_LT(drawnOne, (c.dst.w + c.dst.h) * 2);
    EXPECT_LE(worst, 12);
  }
}

// A turned copy keeps to its clip, and a half turn about the middle is the copy mirrored both
// ways, texel for texel.
TEST(BlitTurnTest, AHalfTurnIsBothMirrorsAndTheClipHolds) {
  const Pixmap texels = Pattern(13, 9);
  Blit::Copy copy;
  copy.src = {0, 0, 13, 9};
  copy.dst = {3, 2, 26, 18};
  constexpr uint32_t kBack = 0xff204060u;
  for (Blit::Filter filter : {Blit::Filter::Nearest, Blit::Filter::Bilinear}) {
    copy.filter = filter;
    Pixmap mirrored(32, 24, kBack), turned(32, 24, kBack);
    Blit::Copy both = copy;
    both.flipX = both.flipY = true;
    Blit::Draw(texels.source(), mirrored.target(), both, {0, 0, 32, 24});
    Blit::DrawTurned(texels.source(), turned.target(), copy, {180, 13, 9}, {0, 0, 32, 24});
    EXPECT_EQ(turned.px, mirrored.px);
    const Blit::Rect clip{8, 5, 9, 7};
    Pixmap cut(32, 24, kBack);
    Blit::DrawTurned(texels.source(), cut.target(), copy, {180, 13, 9}, clip);
    EXPECT_EQ(NotTheWholeCut(cut, turned, clip, kBack), 0);
  }
}

// Alpha at its ends and between, blended over and copied over a known pixel; a source or target
// of one pixel is scaled from and into like any other.
TEST(BlitPixelTest, AlphaEndsAndSinglePixels) {
  struct PixelCase {
    const char* name;
    uint32_t texel;
    bool blend;
    uint8_t alphaMod;
    int targetW, targetH;
    uint32_t expected;
  };
  constexpr uint32_t kBack = 0xff102030u;
  const PixelCase cases[] = {
      {"transparent_leaves_it", 0x00ffffffu, true, 255, 3, 3, kBack},
      {"opaque_replaces_it", 0xffc08040u, true, 255, 3, 3, 0xffc08040u},
      {"half_mixes", 0x80ffffffu, true, 255, 3, 3, 0xff889098u},
      {"faded_opaque_mixes", 0xffffffffu, true, 128, 3, 3, 0xff889098u},
      {"copy_takes_alpha_too", 0x40a0b0c0u, false, 255, 3, 3, 0x40a0b0c0u},
      {"one_pixel_target", 0xff336699u, true, 255, 1, 1, 0xff336699u},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixmap texel(1, 1, c.texel);  // one texel stretched over the whole target
    Pixmap out(c.targetW, c.targetH, kBack);
    Blit::Copy copy;
    copy.src = {0, 0, 1, 1};
    copy.dst = {0, 0, c.targetW, c.targetH};
    copy.blend = c.blend;
    copy.a = c.alphaMod;
    Blit::Draw(texel.source(), out.target(), copy, {0, 0, c.targetW, c.targetH});
    for (uint32_t p : out.px) EXPECT_LE(Gap(p, c.expected), 1) << std::hex << p;
    EXPECT_EQ(out.px[0] >> 24, c.expected >> 24);
  }
  // A large picture shrunk into one pixel, by either filter, samples only texels of it.
  const Pixmap big(50, 40, 0xff336699u);
  for (Blit::Filter filter : {Blit::Filter::Bilinear, Blit::Filter::Nearest}) {
    Pixmap one(1, 1, kBack);
    Blit::Copy shrink;
    shrink.src = {0, 0, 50, 40};
    shrink.dst = {0, 0, 1, 1};
    shrink.filter = filter;
    Blit::Draw(big.source(), one.target(), shrink, {0, 0, 1, 1});
    EXPECT_EQ(one.px[0], 0xff336699u);
  }
  // An empty source or destination draws nothing.
  Pixmap untouched(4, 4, kBack);
  Blit::Copy empty;
  empty.src = {0, 0, 0, 5};
  empty.dst = {0, 0, 4, 4};
  Blit::Draw(big.source(), untouched.target(), empty, {0, 0, 4, 4});
  empty.src = {0, 0, 5, 5};
  empty.dst = {0, 0, 4, 0};
  Blit::Draw(big.source(), untouched.target(), empty, {0, 0, 4, 4});
  EXPECT_EQ(std::count(untouched.px.begin(), untouched.px.end(), kBack), 16);
}

// Where one destination pixel samples along one axis, as the blitter's sums define it: 16.16
// steps from texel centres, the edge texels repeated, seven bits of weight for the second texel.
struct RefTap {
  int i0, i1, w;
};
RefTap RefTapOf(int srcStart, int srcN, int dstN, int i, bool flip, Blit::Filter filter) {
  const int j = flip ? dstN - 1 - i : i;
  const int64_t step = (static_cast<int64_t>(srcN) << 16) / dstN;
  RefTap t{j, j, 0};
  if (srcN == dstN) {
  } else if (filter == Blit::Filter::Nearest) {
    const int k = std::min(srcN - 1, static_cast<int>((step / 2 + j * step) >> 16));
    t = {k, k, 0};
  } else if (srcN == 1) {
    t = {0, 0, 0};
  } else {
    const int64_t fp = (int64_t{0x8000} * srcN) / dstN - 0x8000 + j * step;
    if (fp < 0)
      t = {0, 1, 0};
    else if ((fp >> 16) > srcN - 2)
      t = {srcN - 2, srcN - 1, 128};
    else
      t = {static_cast<int>(fp >> 16), static_cast<int>(fp >> 16) + 1,
           static_cast<int>((fp >> 9) & 127)};
  }
  return {t.i0 + srcStart, t.i1 + srcStart, t.w};
}

uint32_t RefChannel(uint32_t p, int c) { return p >> (8 * c) & 0xffu; }
uint32_t RefDiv255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// One copy, pixel by pixel and channel by channel: vertical mix, horizontal mix (each
// truncated), tint (rounded), then straight-alpha "over" (rounded) or the texel put in place.
void ReferenceDraw(const Pixmap& src, Pixmap& dst, const Blit::Copy& copy, const Blit::Rect& clip) {
  const int sx0 = std::max(0, copy.src.x), sy0 = std::max(0, copy.src.y);
  const int sx1 = std::min(src.w, copy.src.x + copy.src.w);
  const int sy1 = std::min(src.h, copy.src.y + copy.src.h);
  const Blit::Rect& d = copy.dst;
  if (sx1 <= sx0 || sy1 <= sy0 || d.w <= 0 || d.h <= 0) return;
  const uint32_t mods[4] = {copy.b, copy.g, copy.r, copy.a};
  for (int y = std::max({d.y, clip.y, 0}); y < std::min({d.y + d.h, clip.y + clip.h, dst.h}); ++y)
    for (int x = std::max({d.x, clip.x, 0}); x < std::min({d.x + d.w, clip.x + clip.w, dst.w});
         ++x) {
      const RefTap tx = RefTapOf(sx0, sx1 - sx0, d.w, x - d.x, copy.flipX, copy.filter);
      const RefTap ty = RefTapOf(sy0, sy1 - sy0, d.h, y - d.y, copy.flipY, copy.filter);
      uint32_t s[4];
      for (int c = 0; c < 4; ++c) {
        const auto mix = [&](uint32_t a, uint32_t b, int w) {
          return (a * uint32_t(128 - w) + b * uint32_t(w)) >> 7;
        };
        const uint32_t left =
            mix(RefChannel(src.at(tx.i0, ty.i0), c), RefChannel(src.at(tx.i0, ty.i1), c), ty.w);
        const uint32_t right =
            mix(RefChannel(src.at(tx.i1, ty.i0), c), RefChannel(src.at(tx.i1, ty.i1), c), ty.w);
        s[c] = RefDiv255(mix(left, right, tx.w) * mods[c]);
      }
      uint32_t out = 0;
      const uint32_t under = dst.at(x, y), a = s[3];
      for (int c = 0; c < 4; ++c) {
        const uint32_t mine = c == 3 ? 255 : s[c];
        const uint32_t v =
            copy.blend ? RefDiv255(mine * a + RefChannel(under, c) * (255 - a)) : s[c];
        out |= v << (8 * c);
      }
      dst.at(x, y) = out;
    }
}

// Texels in runs: see-through, solid and in between, so every path meets pixels that are
// skipped, put in place and blended, alone and in groups.
Pixmap RandomTexels(std::mt19937& rng, int w, int h) {
  Pixmap img(w, h);
  std::uniform_int_distribution<uint32_t> any(0, 0xffffffffu);
  uint32_t kind = 0;
  int left = 0;
  for (uint32_t& p : img.px) {
    if (left-- <= 0) kind = any(rng) % 4, left = static_cast<int>(any(rng) % 24);
    const uint32_t colour = any(rng) & 0x00ffffffu;
    const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : any(rng) >> 24;
    p = alpha << 24 | colour;
  }
  return img;
}

// Thousands of random copies (sizes 1..300, scales 0.2..4, offsets, clips and partial sources
// past every edge, flips, tints, fades, both filters, blended or not), each drawn by every path
// this machine has and by Draw itself, each byte for byte what the written-out sums give.
TEST(BlitPathsTest, EveryPathDrawsTheReferenceBytes) {
  std::vector<Blit::Path> paths;
  for (Blit::Path p : {Blit::Path::Portable, Blit::Path::Sse2, Blit::Path::Avx2})
    if (Blit::Has(p)) paths.push_back(p);
  ASSERT_TRUE(Blit::Has(Blit::Path::Portable));
  std::mt19937 rng(20261225);
  const auto uniform = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  const auto chance = [&](int percent) { return uniform(0, 99) < percent; };
  int turnedDrawn = 0;  // turned copies that reached a pixel
  for (int round = 0; round < 1500; ++round) {
    const int srcW = chance(10) ? uniform(1, 3) : uniform(1, 300);
    const int srcH = chance(10) ? uniform(1, 3) : uniform(1, 300);
    const Pixmap texels = RandomTexels(rng, srcW, srcH);
    Blit::Copy copy;
    copy.src = {uniform(-2, srcW - 1), uniform(-2, srcH - 1), uniform(1, srcW + 2),
                uniform(1, srcH + 2)};
    const double scaleX = chance(20) ? 1.0 : std::uniform_real_distribution<double>(0.2, 4)(rng);
    const double scaleY = chance(20) ? scaleX : std::uniform_real_distribution<double>(0.2, 4)(rng);
    copy.dst.w = std::clamp(static_cast<int>(copy.src.w * scaleX), 1, 300);
    copy.dst.h = std::clamp(static_cast<int>(copy.src.h * scaleY), 1, 300);
    Pixmap background(uniform(1, 300), uniform(1, 300));
    copy.dst.x = uniform(-copy.dst.w / 2, background.w - 1);
    copy.dst.y = uniform(-copy.dst.h / 2, background.h - 1);
    copy.flipX = chance(25), copy.flipY = chance(25);
    copy.blend = chance(70);
    copy.filter = chance(25) ? Blit::Filter::Nearest : Blit::Filter::Bilinear;
    if (chance(40)) {
      copy.r = static_cast<uint8_t>(uniform(0, 255)),
      copy.g = static_cast<uint8_t>(uniform(0, 255));
      copy.b = static_cast<uint8_t>(uniform(0, 255));
    }
    if (chance(30)) copy.a = static_cast<uint8_t>(uniform(0, 255));
    const Blit::Rect clip =
        chance(50) ? Blit::Rect{0, 0, background.w, background.h}
                   : Blit::Rect{uniform(-10, background.w), uniform(-10, background.h),
                                uniform(0, background.w + 10), uniform(0, background.h + 10)};
    for (uint32_t& p : background.px) p = static_cast<uint32_t>(rng());
    Pixmap expected = background;
    ReferenceDraw(texels, expected, copy, clip);
    const auto check = [&](const char* by, const Pixmap& got) {
      size_t wrong = 0, first = 0;
      for (size_t k = got.px.size(); k-- > 0;)
        if (got.px[k] != expected.px[k]) ++wrong, first = k;
      EXPECT_EQ(wrong, 0u) << by << ", round " << round << ": " << srcW << "x" << srcH
                           << " texels, src " << copy.src.x << "," << copy.src.y << " "
                           << copy.src.w << "x" << copy.src.h << " to " << copy.dst.x << ","
                           << copy.dst.y << " " << copy.dst.w << "x" << copy.dst.h << " on "
                           << background.w << "x" << background.h << ", first at "
                           << first % size_t(got.w) << "," << first / size_t(got.w) << std::hex
                           << ": " << got.px[first] << " not " << expected.px[first];
      return wrong == 0;
    };
    bool ok = true;
    for (Blit::Path path : paths) {
      Pixmap got = background;
      Blit::DrawBy(path, texels.source(), got.target(), copy, clip);
      ok = check(path == Blit::Path::Portable ? "portable"
                 : path == Blit::Path::Sse2   ? "sse2"
                                              : "avx2",
                 got) &&
           ok;
    }
    Pixmap got = background;
    Blit::Draw(texels.source(), got.target(), copy, clip);
    ok = check("draw", got) && ok;
    // The same copy turned: every path against the plain one, which is held to SDL above.
    const Blit::Turn turn{std::uniform_real_distribution<double>(-360, 360)(rng),
                          static_cast<float>(uniform(-5, copy.dst.w + 5)),
                          static_cast<float>(uniform(-5, copy.dst.h + 5))};
    expected = background;
    Blit::DrawTurnedBy(Blit::Path::Portable, texels.source(), expected.target(), copy, turn, clip);
    for (Blit::Path path : paths) {
      Pixmap turned = background;
      Blit::DrawTurnedBy(path, texels.source(), turned.target(), copy, turn, clip);
      ok = check(path == Blit::Path::Portable ? "turned portable"
                 : path == Blit::Path::Sse2   ? "turned sse2"
                                              : "turned avx2",
                 turned) &&
           ok;
    }
    turnedDrawn += expected.px != background.px;
    if (!ok) break;  // one copy's account is enough to go on
  }
  EXPECT_GT(turnedDrawn, 500) << "the turned copies drew something to compare";
}

// Every alpha against every colour level, blended over backgrounds at both ends and between,
// tinted and not: each path's blend and tint round exactly as the written-out sums do.
TEST(BlitPathsTest, EveryAlphaOverEveryLevel) {
  Pixmap texels(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      texels.at(x, y) =
          uint32_t(y) << 24 | uint32_t(x) << 16 | uint32_t(255 - x) << 8 | uint32_t(x * 7 % 256);
  struct Mods {
    uint8_t r, g, b, a;
  };
  const Mods mods[] = {{255, 255, 255, 255}, {200, 90, 31, 128}, {0, 255, 1, 254}};
  const uint32_t backgrounds[] = {0x00000000u, 0xffffffffu, 0x80c0403fu};
  for (const Mods& m : mods)
    for (uint32_t back : backgrounds)
      for (Blit::Path path : {Blit::Path::Portable, Blit::Path::Sse2, Blit::Path::Avx2}) {
        if (!Blit::Has(path)) continue;
        SCOPED_TRACE(::testing::Message()
                     << "path " << int(path) << " mods " << int(m.r) << "," << int(m.g) << ","
                     << int(m.b) << "," << int(m.a) << " on " << std::hex << back);
        Blit::Copy copy;
        copy.src = copy.dst = {0, 0, 256, 256};
        copy.r = m.r, copy.g = m.g, copy.b = m.b, copy.a = m.a;
        Pixmap expected(256, 256, back);
        ReferenceDraw(texels, expected, copy, copy.dst);
        Pixmap got(256, 256, back);
        Blit::DrawBy(path, texels.source(), got.target(), copy, copy.dst);
        EXPECT_EQ(got.px, expected.px);
      }
}

}  // namespace
}  // namespace engine
