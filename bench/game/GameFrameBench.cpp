// One headless frame of the farm in the close-up while a teat is being pulled: the controller's
// touch processing, the scene's other handlers and drawing into the off-screen surface.
#include <benchmark/benchmark.h>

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

void BM_GameFrameDuringStroke(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  {
    engine::Runtime rt;
    engine::UiEventPass events(rt);
    rt.SetClockMode(engine::ClockMode::FixedStep, 1.0 / 60.0);
    rt.Seed(1);
    rt.SetScreen(width, height, 96);
    auto renderer = engine::Renderer::CreateOffscreen(width, height);
    RegisterGameScenes();
    rt.scenes().LoadNow("GameScene");
    rt.RunFrame();

    // Tap the title band and glide in without drawing.
    const engine::Vector2 band = Px({0, 6, 0});
    Push(rt, engine::RawInputEvent::Kind::MouseDown, band);
    rt.RunFrame();
    Push(rt, engine::RawInputEvent::Kind::MouseUp, band);
    for (int i = 0; i < 120; ++i) rt.RunFrame();

    // Take hold of the second teat and draw the close-up once so its art is ready.
    engine::SceneObject* udder = nullptr;
    for (auto& o : rt.objects())
      if (o->name == "Udder2") udder = o.get();
    const float x = udder->transform()->WorldPosition().x;
    Push(rt, engine::RawInputEvent::Kind::TouchDown, Px({x, -3.45f, 0}));
    rt.RunFrame([&] { renderer->RenderFrame(); });

    // Pull up and down within the stroke: the teat stretches and the milk runs every other frame.
    int i = 0;
    for (auto _ : state) {
      const float y = (i++ % 2) ? -3.9f : -4.3f;
      Push(rt, engine::RawInputEvent::Kind::TouchMove, Px({x, y, 0}));
      rt.RunFrame([&] { renderer->RenderFrame(); });
      benchmark::DoNotOptimize(renderer->stats().sprites);
    }
    state.counters["sprites"] = renderer->stats().sprites;
    state.counters["rasterMB"] = static_cast<double>(renderer->stats().svgRasterBytes) / (1 << 20);
    state.counters["rasters"] = renderer->stats().svgRasters;
  }
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_GameFrameDuringStroke)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);
