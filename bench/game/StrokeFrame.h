// The farm in the close-up with a teat held, ready for strokes: the frame the game benchmarks
// time, shared by the game's own benchmark and its comparison with bare SDL2.
#pragma once
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UiEventPass.h"
#include "game/GameScenes.h"

namespace gamebench {

inline engine::Vector2 Px(engine::Vector3 world) {
  const engine::Vector3 s = engine::Camera::Main()->WorldToScreen(world);
  return {s.x, s.y};
}

inline void Push(engine::Runtime& rt, engine::RawInputEvent::Kind kind, engine::Vector2 px) {
  engine::RawInputEvent e;
  e.kind = kind;
  e.finger = 0;
  e.position = px;
  rt.input().Push(e);
}

/// The close-up with a teat held, ready for strokes.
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
    game::RegisterGameScenes();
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

}  // namespace gamebench
