// Feeding a script whose one frame holds N clicks: the presses, then the releases the next frame.
// The time per click must stay flat as N grows (it grew with N while releases were erased one by
// one).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Input.h"
#include "engine/InputScript.h"

namespace {

void BM_FeedManyClicksInOneFrame(benchmark::State& state) {
  const int clicks = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < clicks; ++i) text += "3 click " + std::to_string(i) + " 7\n";
  const engine::InputScript parsed = engine::InputScript::Parse(text);
  for (auto _ : state) {
    engine::InputScript script = parsed;
    engine::InputState pressed, released;
    script.Feed(3, pressed);
    script.Feed(4, released);
    benchmark::DoNotOptimize(released.queued().data());
  }
  state.SetItemsProcessed(state.iterations() * clicks);
}
BENCHMARK(BM_FeedManyClicksInOneFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
