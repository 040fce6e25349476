// Pictures rasterised on a worker thread while the frames go on: a job is handed over with all it
// needs (it touches nothing the main thread changes) and its result is collected by the frame
// that needs it, which waits only if the worker is not done yet.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

/// Worker threads taking rasterisations in the order they were handed over, each job on one of
/// them, several side by side.
class RasterJobs {
 public:
  /// What a job makes (a surface of pixels); null when it failed.
  using Result = void*;
  /// `discard` frees a result nobody collected (jobs still queued or done at destruction);
  /// `workers` threads (at least one) start with the first job.
  explicit RasterJobs(std::function<void(Result)> discard, int workers = 1);
  ~RasterJobs();
  RasterJobs(const RasterJobs&) = delete;
  RasterJobs& operator=(const RasterJobs&) = delete;

  /// Hands `work` to the workers (started on first use); returns the job's number.
  uint64_t Submit(std::function<Result()> work);
  /// The job's result once it is done, waiting for it if need be; the job is forgotten. Null for
  /// a job that failed or is unknown.
  Result Collect(uint64_t job);
  /// Jobs handed over and not collected yet.
  size_t Pending() const;

 private:
  void Run();

  std::function<void(Result)> m_discard;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::deque<std::pair<uint64_t, std::function<Result()>>> m_queue;
  std::unordered_map<uint64_t, Result> m_results;
  std::vector<uint64_t> m_running;  // the jobs the workers are on
  uint64_t m_next = 1;
  bool m_stop = false;
  int m_wanted = 1;
  std::vector<std::thread> m_workers;
};

}  // namespace engine
