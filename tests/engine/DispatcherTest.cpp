// Background work hands its continuation back to the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/Current.h"
#include "engine/Dispatcher.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Follows work from a worker thread back to the main thread, where queued continuations run only
// while a frame is running. The tests therefore drive frames by hand: one until the continuation
// arrives, one after all posts are in. The last destroys the runtime first, so the continuation
// has nowhere to run.
TEST(DispatcherTest, ContinuationRunsOnTheMainThreadAfterTheWork) {
  Runtime rt;
  const auto mainId = std::this_thread::get_id();
  std::thread::id workId, contId;
  std::atomic<bool> workDone{false};
  bool workDoneBeforeContinuation = false;
  int64_t contFrame = -1;
  RunInBackground(
      [&] {
        workId = std::this_thread::get_id();
        workDone = true;
      },
      [&] {
        contId = std::this_thread::get_id();
        workDoneBeforeContinuation = workDone;
        contFrame = rt.frameCount();
      });
  // Only a frame can deliver the continuation, so frames run until it records its number, with a
  // limit of 2000 so that a lost one fails the test instead of hanging it.
  for (int i = 0; i < 2000 && contFrame < 0; ++i) {
    rt.RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(contFrame, 0);
  EXPECT_NE(workId, mainId);
  EXPECT_EQ(contId, mainId);
  EXPECT_TRUE(workDoneBeforeContinuation);
}

TEST(DispatcherTest, PostsFromWorkersRunInOrderDuringTheFrame) {
  Runtime rt;
  std::vector<int> seen;
  // Joining first means all three posts are queued before the checks, so an empty result cannot be
  // mere timing.
  std::thread([&seen] {
    for (int i = 0; i < 3; ++i) PostToMainThread([&seen, i] { seen.push_back(i); });
  }).join();
  EXPECT_TRUE(seen.empty()) << "nothing runs until the frame drains the queue";
  rt.RunFrame();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(DispatcherTest, ContinuationAfterTheRuntimeIsGoneIsDropped) {
  std::atomic<bool> release{false}, ran{false};
  {
    Runtime rt;
    RunInBackground(
        [&] {
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { ran = true; });
    // The worker is held until here, so its continuation cannot be queued while the body is still
    // setting up.
    release = true;
    // Quit (in the destructor) waits for the worker; its continuation finds the queue closed.
  }
  EXPECT_TRUE(BackgroundWork::WaitAll(std::chrono::seconds(5)));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace engine
