// One headless frame of the farm in the close-up while a teat is being pulled: the controller's
// touch processing, the scene's other handlers and drawing into the off-screen surface; beside
// it, in the same iterations, a bare SDL2 frame that clears the screen and blends one
// full-screen raster, and the ratio of the two.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UiEventPass.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"

using namespace game;  // the game components under test

namespace {

engine::Vector2 Px(engine::Vector3 world) {
  const engine::Vector3 s = engine::Camera::Main()->WorldToScreen(world);
  return {s.x, s.y};
}

void Push(engine::Runtime& rt, engine::RawInputEvent::Kind kind, engine::Vector2 px) {
  engine::RawInputEvent e;
  e.kind = kind;
  e.finger = 0;
  e.position = px;
  rt.input().Push(e);
}

// The close-up with a teat held, ready for strokes.
struct StrokeFrame {
  engine::Runtime rt;
  engine::UiEventPass events{rt};
  std::unique_ptr<engine::Renderer> renderer;
  float x = 0;
  int i = 0;

  StrokeFrame(int width, int height) {
    rt.SetClockMode(engine::ClockMode::FixedStep, 1.0 / 60.0);
    rt.Seed(1);
    rt.SetScreen(width, height, 96);
    renderer = engine::Renderer::CreateOffscreen(width, height);
    RegisterGameScenes();
    rt.scenes().LoadNow("GameScene");
    rt.RunFrame();
    // Tap the title band and glide in without drawing.
    const engine::Vector2 band = Px({0, 6, 0});
    Push(rt, engine::RawInputEvent::Kind::MouseDown, band);
    rt.RunFrame();
    Push(rt, engine::RawInputEvent::Kind::MouseUp, band);
    for (int k = 0; k < 120; ++k) rt.RunFrame();
    // Take hold of the second teat and draw the close-up once so its art is ready.
    engine::SceneObject* udder = nullptr;
    for (auto& o : rt.objects())
      if (o->name == "Udder2") udder = o.get();
    x = udder->transform()->WorldPosition().x;
    Push(rt, engine::RawInputEvent::Kind::TouchDown, Px({x, -3.45f, 0}));
    rt.RunFrame([&] { renderer->RenderFrame(); });
  }
  // Pull up and down within the stroke: the teat stretches and the milk runs every other frame.
  void Run() {
    const float y = (i++ % 2) ? -3.9f : -4.3f;
    Push(rt, engine::RawInputEvent::Kind::TouchMove, Px({x, y, 0}));
    rt.RunFrame([&] { renderer->RenderFrame(); });
    benchmark::DoNotOptimize(renderer->stats().sprites);
  }
};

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
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < w; ++x)
        row[x] = (16u + static_cast<Uint32>((x + y) % 224)) << 24 |
                 static_cast<Uint32>(x % 256) << 16 | static_cast<Uint32>(y % 256) << 8 | 128u;
    }
    raster = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(raster, SDL_BLENDMODE_BLEND);
  }
  ~BareFullScreenFrame() {
    SDL_DestroyTexture(raster);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
  BareFullScreenFrame(const BareFullScreenFrame&) = delete;
  BareFullScreenFrame& operator=(const BareFullScreenFrame&) = delete;
  void Run() {
    SDL_SetRenderDrawColor(r, 90, 160, 230, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, raster, nullptr, nullptr);
    SDL_RenderFlush(r);
    benchmark::DoNotOptimize(surface->pixels);
  }
};

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_GameFrameDuringStroke(benchmark::State& state) {
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  {
    StrokeFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) f.Run();
    state.counters["sprites"] = f.renderer->stats().sprites;
    state.counters["rasterMB"] =
        static_cast<double>(f.renderer->stats().svgRasterBytes) / (1 << 20);
    state.counters["rasters"] = f.renderer->stats().svgRasters;
  }
  engine::Log::SetSink(previous);
}

void BM_BareFullScreenFrame(benchmark::State& state) {
  BareFullScreenFrame b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) b.Run();
}

// Both in the same iteration, interleaved, so machine noise hits them alike.
void BM_StrokeFrameVsBareFullScreen(benchmark::State& state) {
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
      const double t1 = ThreadSeconds();
      b.Run();
      const double t2 = ThreadSeconds();
      gameSec += t1 - t0;
      bareSec += t2 - t1;
      ++n;
    }
    state.counters["game_ms"] = gameSec / static_cast<double>(n) * 1e3;
    state.counters["bare_ms"] = bareSec / static_cast<double>(n) * 1e3;
    state.counters["ratio"] = bareSec > 0 ? gameSec / bareSec : 0;
  }
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_GameFrameDuringStroke)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFullScreenFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeFrameVsBareFullScreen)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);
