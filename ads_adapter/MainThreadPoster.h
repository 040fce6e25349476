// The hand-over by which an ads SDK brings its callbacks onto the game's main thread.
#pragma once
#include <functional>

namespace ads_adapter {

/// Runs a piece of work later on the main thread, after the current call has returned. Callable
/// from any thread. The app hands the engine's main-thread queue in at start-up.
using MainThreadPoster = std::function<void(std::function<void()> work)>;

}  // namespace ads_adapter
