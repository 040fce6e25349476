// The rasterising workers: a queue, threads, and results kept until collected.
#include "engine/RasterJobs.h"

#include <algorithm>
#include <utility>

namespace engine {

// Submit queues a numbered job, a worker in Run moves it from m_queue through m_running to
// m_results, and Collect takes it out. m_mutex guards all three but is not held while the work
// itself executes, so jobs can overlap.
RasterJobs::RasterJobs(std::function<void(Result)> discard, int workers)
    : m_discard(std::move(discard)), m_wanted(std::max(1, workers)) {}

RasterJobs::~RasterJobs() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the lock, so no worker can miss it between testing its condition and going to
    // sleep.
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_workers) t.join();
  // Whatever was made and never collected is freed; queued jobs never ran.
  for (auto& [job, result] : m_results)
    if (result && m_discard) m_discard(result);
}

uint64_t RasterJobs::Submit(std::function<Result()> work) {
  uint64_t job = 0;
  {
    std::lock_guard lock(m_mutex);
    job = m_next++;
    m_queue.emplace_back(job, std::move(work));
    while (static_cast<int>(m_workers.size()) < m_wanted) m_workers.emplace_back([this] { Run(); });
  }
  // A worker started just above needs no wake: it finds the queue filled before it would sleep.
  m_wake.notify_one();
  return job;
}

RasterJobs::Result RasterJobs::Collect(uint64_t job) {
  std::unique_lock lock(m_mutex);
  const auto queued = [&] {
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const auto& q) { return q.first == job; });
  };
  const auto running = [&] {
    return std::find(m_running.begin(), m_running.end(), job) != m_running.end();
  };
  // An unknown number is in neither list, so this returns at once.
  m_done.wait(lock, [&] { return !running() && !queued(); });
  auto it = m_results.find(job);
  if (it == m_results.end()) return nullptr;
  const Result r = it->second;
  m_results.erase(it);
  return r;
}

size_t RasterJobs::Pending() const {
  std::lock_guard lock(m_mutex);
  return m_queue.size() + m_results.size() + m_running.size();
}

void RasterJobs::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
    if (m_stop) return;
    auto [job, work] = std::move(m_queue.front());
    m_queue.pop_front();
    m_running.push_back(job);
    lock.unlock();
    const Result r = work();
    lock.lock();
    // Leaving m_running and entering m_results share one lock, so Collect never finds a finished
    // job in neither.
    m_running.erase(std::find(m_running.begin(), m_running.end(), job));
    m_results.emplace(job, r);
    m_done.notify_all();
  }
}

}  // namespace engine
