// Fuzzes the input-script parser and player: any text parses (bad lines skipped, each reported),
// events come out in frame order, and playing them into the input state never misbehaves. Frames
// are played in rising order, as the headless host plays them; frames without events are skipped.
// No runtime is current, so world positions and presses take their "nothing to aim at" path: a
// whole scene per input made the fuzzer too slow to reach its run count here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/InputScript.h"
#include "engine/Log.h"

using namespace engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::SetSink([](LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The text in two pieces, the second appended, as the test harness scripts as it goes.
  const std::size_t cut = text.find('\n', text.size() / 2);
  std::vector<std::string> errors;
  InputScript script = InputScript::Parse(text.substr(0, cut), &errors);
  if (cut != std::string_view::npos) script.Append(text.substr(cut + 1), &errors);

  const std::vector<ScriptEvent>& events = script.events();
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (!std::is_sorted(events.begin(), events.end(),
                      [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; }))
    std::abort();
  // A line gives at most one event or one error.
  if (events.size() + errors.size() > lines) std::abort();
  for (const ScriptEvent& e : events)
    if (e.frame < 0 || e.line < 1 || static_cast<std::size_t>(e.line) > lines) std::abort();

  std::vector<std::int64_t> frames;
  for (const ScriptEvent& e : events) {
    frames.push_back(e.frame);
    // Where a click's release lands.
    if (e.frame < std::numeric_limits<std::int64_t>::max()) frames.push_back(e.frame + 1);
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  InputState input;
  for (std::int64_t frame : frames) {
    script.Feed(frame, input);
    input.BeginFrame();
  }
  return 0;
}
