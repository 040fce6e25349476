// The stroke frame of the close-up beside a bare SDL2 frame that clears the screen and blends
// one full-screen raster with alpha, in the same iterations so machine noise hits both alike,
// with the ratio of the two.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

#include "bench/game/StrokeFrame.h"
#include "engine/Log.h"

namespace {

using gamebench::StrokeFrame;

// Clears the screen and blends one full-screen raster with alpha over it.
struct BareFullScreenFrame {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  SDL_Texture* raster = nullptr;
  BareFullScreenFrame(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    r = SDL_CreateSoftwareRenderer(surface);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
      // Rows are stepped by pitch, which counts bytes and may be larger than w * 4, so the offset
      // is added to a byte pointer before the cast.
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                            static_cast<ptrdiff_t>(y) * s->pitch);
      // Alpha runs from 16 to 239, so no texel is fully clear or fully opaque and the blend has
      // work at every pixel. At x = 300, y = 10 alpha is 16 + 310 % 224 = 102, red 44, green 10,
      // blue 128.
      for (int x = 0; x < w; ++x)
        row[x] = (16u + static_cast<Uint32>((x + y) % 224)) << 24 |
                 static_cast<Uint32>(x % 256) << 16 | static_cast<Uint32>(y % 256) << 8 | 128u;
    }
    // The texture takes its own copy of the pixels, so the surface can be freed straight after.
    raster = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(raster, SDL_BLENDMODE_BLEND);
  }
  // The order matters: the renderer owns the texture and draws into the surface, so the texture
  // goes first and the surface last.
  ~BareFullScreenFrame() {
    SDL_DestroyTexture(raster);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
  // A copy would hold the same three SDL handles, and both destructors would free them.
  BareFullScreenFrame(const BareFullScreenFrame&) = delete;
  BareFullScreenFrame& operator=(const BareFullScreenFrame&) = delete;
  void Run() {
    SDL_SetRenderDrawColor(r, 90, 160, 230, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, raster, nullptr, nullptr);
    // SDL may queue the clear and the copy; the flush makes the drawing happen inside the timed
    // call.
    SDL_RenderFlush(r);
    benchmark::DoNotOptimize(surface->pixels);
  }
};

// CPU time of the calling thread, so waiting for a processor isn't counted, nor is work done on
// other threads. Only differences between two readings mean anything.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_BareFullScreenFrame(benchmark::State& state) {
  BareFullScreenFrame b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) b.Run();
}

// Both in the same iteration, interleaved, so machine noise hits them alike.
void BM_StrokeFrameVsBareFullScreen(benchmark::State& state) {
  // The old sink is kept and put back at the end. The inner block destroys both frames first, so
  // whatever they log on teardown is swallowed too.
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StrokeFrame f(w, h);
    BareFullScreenFrame b(w, h);
    double gameSec = 0, bareSec = 0;
    int64_t n = 0;
    for (auto _ : state) {
      const double t0 = ThreadSeconds();
      f.Run();
      // This one reading ends the stroke frame's share and starts the bare frame's.
      const double t1 = ThreadSeconds();
      b.Run();
      const double t2 = ThreadSeconds();
      gameSec += t1 - t0;
      bareSec += t2 - t1;
      ++n;
    }
    state.counters["game_ms"] = gameSec / static_cast<double>(n) * 1e3;
    state.counters["bare_ms"] = bareSec / static_cast<double>(n) * 1e3;
    // Both sums cover the same iterations, so the count cancels out; 0 stands for a bare time too
    // small to measure.
    state.counters["ratio"] = bareSec > 0 ? gameSec / bareSec : 0;
  }
  engine::Log::SetSink(previous);
}

// The camera's glide from the farm to the cow drawn frame by frame: its longest frame against
// the mean stroke frame of the close-up it ends in, measured in the same run.
void BM_LongestGlideFrameVsStroke(benchmark::State& state) {
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // These run across all iterations: the single worst glide frame, and the sum behind the stroke
    // mean.
    double longest = 0, strokeSec = 0;
    int64_t strokes = 0;
    for (auto _ : state) {
      engine::Runtime rt;
      engine::UiEventPass events(rt);
      rt.SetClockMode(engine::ClockMode::FixedStep, 1.0 / 60.0);
      rt.Seed(1);
      rt.SetScreen(w, h, 96);
      auto renderer = engine::Renderer::CreateOffscreen(w, h);
      game::RegisterGameScenes();
      rt.scenes().LoadNow("GameScene");
      // Three untimed frames keep the first drawing of the scene out of the longest glide frame.
      for (int k = 0; k < 3; ++k) rt.RunFrame([&] { renderer->RenderFrame(); });
      const engine::Vector2 band = gamebench::Px({0, 6, 0});
      gamebench::Push(rt, engine::RawInputEvent::Kind::MouseDown, band);
      rt.RunFrame([&] { renderer->RenderFrame(); });
      // Queued after the press has had a frame of its own, so the release falls into the first
      // timed frame.
      gamebench::Push(rt, engine::RawInputEvent::Kind::MouseUp, band);
      for (int k = 0; k < 130; ++k) {
        const double t0 = ThreadSeconds();
        rt.RunFrame([&] { renderer->RenderFrame(); });
        longest = std::max(longest, ThreadSeconds() - t0);
      }
      engine::SceneObject* udder = nullptr;
      for (auto& o : rt.objects())
        if (o->name == "Udder2") udder = o.get();
      // Read once the glide frames are done, and reused for every touch below.
      const float x = udder->transform()->WorldPosition().x;
      gamebench::Push(rt, engine::RawInputEvent::Kind::TouchDown, gamebench::Px({x, -3.45f, 0}));
      rt.RunFrame([&] { renderer->RenderFrame(); });
      // The touch alternates between -4.3 (even k) and -3.9 (odd k), so it moves in every timed
      // frame. Queuing the event stays outside the timing.
      for (int k = 0; k < 60; ++k) {
        gamebench::Push(rt, engine::RawInputEvent::Kind::TouchMove,
                        gamebench::Px({x, (k % 2) ? -3.9f : -4.3f, 0}));
        const double t0 = ThreadSeconds();
        rt.RunFrame([&] { renderer->RenderFrame(); });
        strokeSec += ThreadSeconds() - t0;
        ++strokes;
      }
    }
    const double stroke = strokeSec / static_cast<double>(std::max<int64_t>(1, strokes));
    state.counters["longest_glide_ms"] = longest * 1e3;
    state.counters["stroke_ms"] = stroke * 1e3;
    state.counters["ratio"] = stroke > 0 ? longest / stroke : 0;
  }
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_BareFullScreenFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Args({1440, 2560})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeFrameVsBareFullScreen)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Args({1440, 2560})
    ->Unit(benchmark::kMillisecond);
// Each iteration runs 195 frames, of which 130 glide and 60 stroke frames are timed, so three give
// 390 and 180 samples. The benchmark's own time also includes scene loading; the counters carry
// the comparison.
BENCHMARK(BM_LongestGlideFrameVsStroke)
    ->Args({1080, 1920})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
