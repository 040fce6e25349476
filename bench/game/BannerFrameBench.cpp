// What the desktop test banner costs: the close-up frame during a stroke (touch processing, the
// scene's handlers, drawing off-screen) with the in-game banner up against the same frame without
// it, side by side in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"
#include "ads_adapter/MobileAdsSdk.h"
#include "ads_adapter/desktop/DesktopAdsSettings.h"
#include "ads_adapter/desktop/DesktopMobileAds.h"
#include "ads_adapter/desktop/TestAdView.h"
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

constexpr const char* kConfig =
    "<AppConfig><GameInfo><ShowAds>true</ShowAds></GameInfo>"
    "<AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo><MonetizationProvider>"
    "<AppID platform='None'>bench-app</AppID>"
    "<Banner platform='None' type='Banner' position='Bottom' event='InGame'>bench-banner</Banner>"
    "</MonetizationProvider></AppConfig>";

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

bool BannerUp(engine::Runtime& rt) {
  for (auto& o : rt.objects())
    if (auto* v = o->GetComponent<ads_adapter::desktop::TestAdView>()) return v->IsOnScreen();
  return false;
}

// The measured frame, a function of its own so that an instruction count can be taken of it
// alone (valgrind --tool=callgrind --toggle-collect='*::StrokeFrame(*').
[[gnu::noinline]] void StrokeFrame(engine::Runtime& rt, engine::Renderer& renderer, float x,
                                   float y) {
  Push(rt, engine::RawInputEvent::Kind::TouchMove, Px({x, y, 0}));
  rt.RunFrame([&] { renderer.RenderFrame(); });
}

// range(0) x range(1) pixels; range(2) 1 with the test banner up, 0 without an ads SDK.
void BM_StrokeFrameBanner(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const bool withBanner = state.range(2) != 0;
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  BaseService::Configuration::AppConfig::Initialize(std::string_view(kConfig), true);
  if (withBanner) {
    ads_adapter::desktop::DesktopMobileAds::Install();
    ads_adapter::desktop::DesktopAdsSettings::SetCurrent({});
  } else {
    ads_adapter::MobileAdsSdk::Uninstall();
  }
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

    // Tap the title band and glide in without drawing; the banner loads on the arrival.
    const engine::Vector2 band = Px({0, 6, 0});
    Push(rt, engine::RawInputEvent::Kind::MouseDown, band);
    rt.RunFrame();
    Push(rt, engine::RawInputEvent::Kind::MouseUp, band);
    for (int i = 0; i < 120; ++i) rt.RunFrame();
    if (BannerUp(rt) != withBanner) {
      state.SkipWithError("the banner is not as asked");
      engine::Log::SetSink(previous);
      return;
    }

    engine::SceneObject* udder = nullptr;
    for (auto& o : rt.objects())
      if (o->name == "Udder2") udder = o.get();
    const float x = udder->transform()->WorldPosition().x;
    Push(rt, engine::RawInputEvent::Kind::TouchDown, Px({x, -3.45f, 0}));
    rt.RunFrame([&] { renderer->RenderFrame(); });

    int i = 0;
    for (auto _ : state) {
      StrokeFrame(rt, *renderer, x, (i++ % 2) ? -3.9f : -4.3f);
      benchmark::DoNotOptimize(renderer->stats().uiNodes);
    }
    state.counters["uiNodes"] = renderer->stats().uiNodes;
    state.counters["texts"] = renderer->stats().texts;
  }
  ads_adapter::MobileAdsSdk::Uninstall();
  BaseService::Configuration::AppConfig::ResetForTesting();
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_StrokeFrameBanner)
    ->ArgNames({"w", "h", "banner"})
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Unit(benchmark::kMillisecond)
    // Other work on the machine only ever adds time, so the fastest repetition is the steadiest
    // figure to compare the two sides by.
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });
