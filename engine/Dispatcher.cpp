// Workers are detached threads counted by a process-wide tracker: quitting waits for them with a
// bound, so an upload mid-send is not cut off and no global is torn down under a running thread.
#include "engine/Dispatcher.h"

#include <thread>

#include "engine/Log.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(m_mutex);
  if (!m_closed) m_items.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
  std::vector<std::function<void()>> items;
  {
    std::lock_guard lock(m_mutex);
    items.swap(m_items);
  }
  for (auto& fn : items) fn();
}

void MainThreadQueue::Close() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
  m_items.clear();
}

namespace {
struct Tracker {
  std::mutex mutex;
  std::condition_variable cv;
  int running = 0;
};
Tracker& GetTracker() {
  // Leaked on purpose: a detached worker may still touch it while static destructors run.
  static Tracker* t = new Tracker;
  return *t;
}
}  // namespace

void StartWorker(std::function<void()> work, std::function<void()> continuation,
                 std::weak_ptr<MainThreadQueue> queue) {
  Tracker& tracker = GetTracker();
  {
    std::lock_guard lock(tracker.mutex);
    ++tracker.running;
  }
  std::thread([work = std::move(work), continuation = std::move(continuation),
               queue = std::move(queue), &tracker] {
    try {
      if (work) work();
    } catch (const std::exception& e) {
      Log::Error(std::string("background work failed: ") + e.what());
    } catch (...) {
      Log::Error("background work failed");
    }
    if (continuation)
      if (auto q = queue.lock()) q->Post(continuation);
    std::lock_guard lock(tracker.mutex);
    --tracker.running;
    tracker.cv.notify_all();
  }).detach();
}

int BackgroundWork::Running() {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);
  return t.running;
}

bool BackgroundWork::WaitAll(std::chrono::milliseconds bound) {
  Tracker& t = GetTracker();
  std::unique_lock lock(t.mutex);
  return t.cv.wait_for(lock, bound, [&] { return t.running == 0; });
}

}  // namespace engine
