// The rasterising worker: every job's own result reaches whoever collects it, collecting waits
// for a job still running, and nothing made is leaked when nobody collects it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/RasterJobs.h"

namespace engine {
namespace {

void* Number(int n) { return new int(n); }
int Take(void* r) {
  std::unique_ptr<int> p(static_cast<int*>(r));
  return p ? *p : -1;
}

TEST(RasterJobsTest, EachCollectGetsItsOwnJobsResultWhateverTheOrder) {
  RasterJobs jobs([](void* r) { delete static_cast<int*>(r); });
  std::vector<uint64_t> ids;
  ids.reserve(5);
  for (int n = 0; n < 5; ++n) ids.push_back(jobs.Submit([n] { return Number(n * 10); }));
  for (int n = 4; n >= 0; --n) EXPECT_EQ(Take(jobs.Collect(ids[static_cast<size_t>(n)])), n * 10);
  EXPECT_EQ(jobs.Pending(), 0u);
  EXPECT_EQ(jobs.Collect(ids[0]), nullptr) << "a result is handed out once";
  EXPECT_EQ(jobs.Collect(12345), nullptr) << "an unknown job";
}

TEST(RasterJobsTest, CollectWaitsForAJobThatIsStillRunning) {
  RasterJobs jobs([](void* r) { delete static_cast<int*>(r); });
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  const uint64_t slow = jobs.Submit([open] {
    open.wait();
    return Number(7);
  });
  const uint64_t behind = jobs.Submit([] { return Number(8); });
  // Opened from another thread while this one is already waiting in Collect.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.set_value();
  });
  EXPECT_EQ(Take(jobs.Collect(behind)), 8) << "a job queued behind a running one";
  EXPECT_EQ(Take(jobs.Collect(slow)), 7);
  opener.join();
}

// With several workers, jobs run side by side: each of these two waits until both have started,
// which one worker alone never lets happen (it gives up after a while and says so).
TEST(RasterJobsTest, SeveralWorkersRunJobsSideBySide) {
  RasterJobs jobs([](void* r) { delete static_cast<int*>(r); }, 2);
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  const auto meet = [&] {
    std::unique_lock lock(m);
    ++started;
    cv.notify_all();
    const bool both = cv.wait_for(lock, std::chrono::seconds(10), [&] { return started >= 2; });
    return Number(both ? 1 : 0);
  };
  const uint64_t a = jobs.Submit(meet), b = jobs.Submit(meet);
  EXPECT_EQ(Take(jobs.Collect(b)), 1);
  EXPECT_EQ(Take(jobs.Collect(a)), 1);
  // Many more than the workers, collected in another order than handed over.
  std::vector<uint64_t> ids;
  ids.reserve(40);
  for (int n = 0; n < 40; ++n) ids.push_back(jobs.Submit([n] { return Number(n); }));
  for (int n = 39; n >= 0; n -= 2) EXPECT_EQ(Take(jobs.Collect(ids[static_cast<size_t>(n)])), n);
  for (int n = 0; n < 40; n += 2) EXPECT_EQ(Take(jobs.Collect(ids[static_cast<size_t>(n)])), n);
  EXPECT_EQ(jobs.Pending(), 0u);
}

TEST(RasterJobsTest, ResultsNobodyCollectedAreDiscardedWithTheWorker) {
  int discarded = 0;
  {
    RasterJobs jobs([&](void* r) {
      ++discarded;
      delete static_cast<int*>(r);
    });
    const uint64_t a = jobs.Submit([] { return Number(1); });
    jobs.Submit([] { return Number(2); });
    const uint64_t c = jobs.Submit([] { return Number(3); });
    EXPECT_EQ(Take(jobs.Collect(a)), 1);
    EXPECT_EQ(Take(jobs.Collect(c)), 3);  // run in order: b is done too, and never collected
  }
  EXPECT_EQ(discarded, 1);
}

}  // namespace
}  // namespace engine
