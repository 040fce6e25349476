// The main-thread queue and background work whose continuation comes back to the main thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

/// Work posted from any thread, run on the main thread after OnFrame.
class MainThreadQueue {
 public:
  /// Posts `fn`; safe from any thread, also after the runtime has gone (it is then dropped).
  void Post(std::function<void()> fn);
  /// Runs everything posted so far; main thread only.
  void Drain();
  /// Stops accepting work (at quit).
  void Close();

 private:
  std::mutex m_mutex;
  std::vector<std::function<void()>> m_items;
  bool m_closed = false;
};

/// Runs `work` on a worker thread, then posts `continuation` (if any) to `queue` while it lives.
/// Game code calls RunInBackground (engine/Current.h), which picks the running queue.
void StartWorker(std::function<void()> work, std::function<void()> continuation,
                 std::weak_ptr<MainThreadQueue> queue);

/// Bookkeeping of background workers so quitting can wait for them.
class BackgroundWork {
 public:
  /// Number of workers still running.
  static int Running();
  /// Waits until every worker has finished or `bound` has passed; true when all finished.
  static bool WaitAll(std::chrono::milliseconds bound);
};

}  // namespace engine
