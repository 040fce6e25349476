// One headless frame of the farm in the close-up while a teat is being pulled: the controller's
// touch processing, the scene's other handlers and drawing into the off-screen surface.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/game/StrokeFrame.h"
#include "engine/Log.h"

namespace {

using gamebench::StrokeFrame;

void BM_GameFrameDuringStroke(benchmark::State& state) {
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  {
    StrokeFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int before = f.renderer->stats().svgRasterisations;
    int64_t frames = 0;
    for (auto _ : state) {
      f.Run();
      ++frames;
    }
    state.counters["rasterisedPerFrame"] =
        static_cast<double>(f.renderer->stats().svgRasterisations - before) /
        static_cast<double>(std::max<int64_t>(1, frames));
    state.counters["redrawnShare"] =
        static_cast<double>(f.renderer->stats().redrawnPixels) /
        (static_cast<double>(state.range(0)) * static_cast<double>(state.range(1)));
    state.counters["sprites"] = f.renderer->stats().sprites;
    state.counters["rasterMB"] =
        static_cast<double>(f.renderer->stats().svgRasterBytes) / (1 << 20);
    state.counters["rasters"] = f.renderer->stats().svgRasters;
  }
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_GameFrameDuringStroke)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);
