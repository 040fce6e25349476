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

struct Layer {
  int srcW, srcH;
  engine::Blit::Rect dst;
};
struct Scene {
  std::vector<Layer> layers;
  bool blend;
  engine::Blit::Filter filter;
  double degrees = 0;  // each layer turned about its middle
};

// Ours and SDL's, alternately in every iteration, each into its own screen-sized target; each
// layer has its own texels, so a frame of several reads them all as the game does.
void Compare(benchmark::State& state, const Scene& sc, const engine::Blit::Path* path = nullptr) {
  std::vector<uint32_t> ours(static_cast<size_t>(kW) * kH, 0xff305070u);
  std::vector<uint32_t> theirs = ours;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(theirs.data(), kW, kH, 32, kW * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  struct Drawn {
    std::vector<uint32_t> art;
    SDL_Texture* tex;
    engine::Blit::Copy copy;
  };
  std::vector<Drawn> drawn;
  double px = 0;
  for (const Layer& l : sc.layers) {
    Drawn d{Art(l.srcW, l.srcH), nullptr, {}};
    d.tex =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, l.srcW, l.srcH);
    SDL_UpdateTexture(d.tex, nullptr, d.art.data(), l.srcW * 4);
    SDL_SetTextureScaleMode(d.tex, sc.filter == engine::Blit::Filter::Nearest
                                       ? SDL_ScaleModeNearest
                                       : SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(d.tex, sc.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    d.copy.src = {0, 0, l.srcW, l.srcH};
    d.copy.dst = l.dst;
    d.copy.blend = sc.blend;
    d.copy.filter = sc.filter;
    px += static_cast<double>(std::min(l.dst.w, kW - l.dst.x)) * std::min(l.dst.h, kH - l.dst.y);
    drawn.push_back(std::move(d));
  }
  const engine::Blit::Target target{ours.data(), kW, kH, kW * 4};

  double oursSec = 0, sdlSec = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (const Drawn& d : drawn) {
      const engine::Blit::Source source{d.art.data(), d.copy.src.w, d.copy.src.h, d.copy.src.w * 4};
      const engine::Blit::Turn turn{sc.degrees, d.copy.dst.w * 0.5f, d.copy.dst.h * 0.5f};
      if (sc.degrees != 0 && path)
        engine::Blit::DrawTurnedBy(*path, source, target, d.copy, turn, {0, 0, kW, kH});
      else if (sc.degrees != 0)
        engine::Blit::DrawTurned(source, target, d.copy, turn, {0, 0, kW, kH});
      else if (path)
        engine::Blit::DrawBy(*path, source, target, d.copy, {0, 0, kW, kH});
      else
        engine::Blit::Draw(source, target, d.copy, {0, 0, kW, kH});
    }
    benchmark::DoNotOptimize(ours.data());
    const double t1 = ThreadSeconds();
    for (const Drawn& d : drawn) {
      const SDL_Rect src{0, 0, d.copy.src.w, d.copy.src.h};
      const SDL_Rect dst{d.copy.dst.x, d.copy.dst.y, d.copy.dst.w, d.copy.dst.h};
      if (sc.degrees != 0)
        SDL_RenderCopyEx(r, d.tex, &src, &dst, sc.degrees, nullptr, SDL_FLIP_NONE);
      else
        SDL_RenderCopy(r, d.tex, &src, &dst);
    }
    SDL_RenderFlush(r);
    benchmark::DoNotOptimize(theirs.data());
    const double t2 = ThreadSeconds();
    oursSec += t1 - t0;
    sdlSec += t2 - t1;
    state.SetIterationTime(t1 - t0);
  }
  px *= static_cast<double>(state.iterations());
  state.counters["Mpx_s"] = px / oursSec * 1e-6;
  state.counters["sdl_Mpx_s"] = px / sdlSec * 1e-6;
  state.counters["sdl_over_ours"] = oursSec > 0 ? sdlSec / oursSec : 0;
  for (Drawn& d : drawn) SDL_DestroyTexture(d.tex);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}

using engine::Blit;
// The glide's bulk: art about half the screen's size stretched over all of it.
void BM_BlitUp2xBlended(benchmark::State& s) {
  Compare(s, {{{520, 937, {0, 0, kW, kH}}}, true, Blit::Filter::Bilinear});
}
void BM_BlitUp2xOpaque(benchmark::State& s) {
  Compare(s, {{{520, 937, {0, 0, kW, kH}}}, false, Blit::Filter::Bilinear});
}
// A raster made at the screen's size and drawn where it was made.
void BM_BlitSameSizeBlended(benchmark::State& s) {
  Compare(s, {{{kW, kH, {0, 0, kW, kH}}}, true, Blit::Filter::Bilinear});
}
// A large raster shrunk to under half, as texts and art far from a zoomed-out camera.
void BM_BlitDownUnderHalfBlended(benchmark::State& s) {
  Compare(s, {{{kW, kH, {100, 200, 430, 760}}}, true, Blit::Filter::Bilinear});
}
// The bulk of one frame of the glide: three screen-wide layers and a smaller one, each from
// texels about half its size.
void BM_BlitGlideFrameBlended(benchmark::State& s) {
  Compare(s, {{{520, 937, {0, 0, kW, kH}},
               {527, 861, {0, 156, kW, 1764}},
               {527, 777, {0, 329, kW, 1591}},
               {159, 205, {380, 900, 325, 421}}},
              true,
              Blit::Filter::Bilinear});
}
// The same frame by each of the blitter's paths: plain C++ (what other processors run), SSE2, AVX2.
void BM_BlitGlideFrameBy(benchmark::State& s) {
  const auto path = static_cast<Blit::Path>(s.range(0));
  if (!Blit::Has(path)) return s.SkipWithError("path not available here");
  Compare(s,
          {{{520, 937, {0, 0, kW, kH}},
            {527, 861, {0, 156, kW, 1764}},
            {527, 777, {0, 329, kW, 1591}},
            {159, 205, {380, 900, 325, 421}}},
           true,
           Blit::Filter::Bilinear},
          &path);
}
void BM_BlitUp2xNearestBlended(benchmark::State& s) {
  Compare(s, {{{520, 937, {0, 0, kW, kH}}}, true, Blit::Filter::Nearest});
}
// The close-up's hint: a hand raster drawn at its own size and wiggling, turned a few degrees.
void BM_BlitTurnedHandBlended(benchmark::State& s) {
  Compare(s, {{{474, 490, {300, 297, 474, 490}}}, true, Blit::Filter::Bilinear, 3.0});
}
// The same by the plain C++ path and by the vector one.
void BM_BlitTurnedHandBy(benchmark::State& s) {
  const auto path = static_cast<Blit::Path>(s.range(0));
  if (!Blit::Has(path)) return s.SkipWithError("path not available here");
  Compare(s, {{{474, 490, {300, 297, 474, 490}}}, true, Blit::Filter::Bilinear, 3.0}, &path);
}
BENCHMARK(BM_BlitUp2xBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitUp2xOpaque)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSameSizeBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitDownUnderHalfBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitGlideFrameBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitGlideFrameBy)
    ->Arg(static_cast<int>(Blit::Path::Portable))
    ->Arg(static_cast<int>(Blit::Path::Sse2))
    ->Arg(static_cast<int>(Blit::Path::Avx2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitUp2xNearestBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitTurnedHandBlended)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitTurnedHandBy)
    ->Arg(static_cast<int>(Blit::Path::Portable))
    ->Arg(static_cast<int>(Blit::Path::Sse2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
