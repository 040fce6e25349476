// Our blitter on the copies a gliding camera makes on a 1080 x 1920 screen, each beside SDL's
// software renderer making the same copy into the same surface in the same iteration. Mpx_s counts
// destination pixels; sdl_over_ours is SDL's time over ours (above 1: ours is faster).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Blit.h"

namespace {

constexpr int kW = 1080, kH = 1920;

// A raster like the game's art: a shape over see-through texels, a soft antialiased rim, solid
// inside with a few see-through panes, colours varying everywhere.
std::vector<uint32_t> Art(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
      const double r = std::sqrt(dx * dx + dy * dy);
      double a = std::clamp((1.0 - r) / 0.04, 0.0, 1.0);
      if (((x / 40 + y / 56) % 5) == 0) a *= 0.55;  // panes of glass
      const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255));
      px[static_cast<size_t>(y) * w + x] = alpha << 24 | uint32_t(x * 7 % 256) << 16 |
                                           uint32_t(y * 3 % 256) << 8 | uint32_t((x ^ y) & 0xff);
    }
  return px;
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Scene {
  int srcW, srcH;
  engine::Blit::Rect dst;
  bool blend;
  engine::Blit::Filter filter;
};

// Ours and SDL's, alternately in every iteration, each into its own screen-sized target.
void Compare(benchmark::State& state, const Scene& sc) {
  std::vector<uint32_t> art = Art(sc.srcW, sc.srcH);
  std::vector<uint32_t> ours(static_cast<size_t>(kW) * kH, 0xff305070u);
  std::vector<uint32_t> theirs = ours;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(theirs.data(), kW, kH, 32, kW * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* t =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, sc.srcW, sc.srcH);
  SDL_UpdateTexture(t, nullptr, art.data(), sc.srcW * 4);
  SDL_SetTextureScaleMode(
      t, sc.filter == engine::Blit::Filter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, sc.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);

  engine::Blit::Copy copy;
  copy.src = {0, 0, sc.srcW, sc.srcH};
  copy.dst = sc.dst;
  copy.blend = sc.blend;
  copy.filter = sc.filter;
  const engine::Blit::Source source{art.data(), sc.srcW, sc.srcH, sc.srcW * 4};
  const engine::Blit::Target target{ours.data(), kW, kH, kW * 4};
  const SDL_Rect src{0, 0, sc.srcW, sc.srcH}, dst{sc.dst.x, sc.dst.y, sc.dst.w, sc.dst.h};

  double oursSec = 0, sdlSec = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    engine::Blit::Draw(source, target, copy, {0, 0, kW, kH});
    benchmark::DoNotOptimize(ours.data());
    const double t1 = ThreadSeconds();
    SDL_RenderCopy(r, t, &src, &dst);
    SDL_RenderFlush(r);
    benchmark::DoNotOptimize(theirs.data());
    const double t2 = ThreadSeconds();
    oursSec += t1 - t0;
    sdlSec += t2 - t1;
    state.SetIterationTime(t1 - t0);
  }
  const double px = static_cast<double>(std::min(sc.dst.w, kW - sc.dst.x)) *
                    std::min(sc.dst.h, kH - sc.dst.y) * static_cast<double>(state.iterations());
  state.counters["Mpx_s"] = px / oursSec * 1e-6;
  state.counters["sdl_Mpx_s"] = px / sdlSec * 1e-6;
  state.counters["sdl_over_ours"] = oursSec > 0 ? sdlSec / oursSec : 0;
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}

using engine::Blit;
// The glide's bulk: art about half the screen's size stretched over all of it.
void BM_BlitUp2xBlended(benchmark::State& s) {
  Compare(s, {520, 937, {0, 0, kW, kH}, true, Blit::Filter::Bilinear});
}
void BM_BlitUp2xOpaque(benchmark::State& s) {
  Compare(s, {520, 937, {0, 0, kW, kH}, false, Blit::Filter::Bilinear});
}
// A raster made at the screen's size and drawn where it was made.
void BM_BlitSameSizeBlended(benchmark::State& s) {
  Compare(s, {kW, kH, {0, 0, kW, kH}, true, Blit::Filter::Bilinear});
}
// A large raster shrunk to under half, as texts and art far from a zoomed-out camera.
void BM_BlitDownUnderHalfBlended(benchmark::State& s) {
  Compare(s, {kW, kH, {100, 200, 430, 760}, true, Blit::Filter::Bilinear});
}
void BM_BlitUp2xNearestBlended(benchmark::State& s) {
  Compare(s, {520, 937, {0, 0, kW, kH}, true, Blit::Filter::Nearest});
}
BENCHMARK(BM_BlitUp2xBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitUp2xOpaque)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSameSizeBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitDownUnderHalfBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitUp2xNearestBlended)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
