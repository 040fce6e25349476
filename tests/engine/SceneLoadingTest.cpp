// Scene loading: immediate loads at the end of the frame, asynchronous loads with progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Holds the preload of LoadTestB until a test sets it. It is atomic because the preload polls it
// from another thread.
std::atomic<bool> g_release{false};

class SceneLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.SetClockMode(ClockMode::FixedStep, 1.0 / 60);
    // The flag is global and would otherwise keep the value the previous test gave it.
    g_release = false;
    Scenes::Register("LoadTestA", [] { SceneObject::Create("FromA"); });
    Scenes::Register("LoadTestB",
                     SceneDefinition{[] { SceneObject::Create("FromB"); },
                                     [](const std::function<void(float)>& progress) {
                                       // Reports half, then blocks, so that a test can observe a
                                       // stable halfway point.
                                       progress(0.5f);
                                       while (!g_release)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     }});
    // Each test starts with FromA in the scene, as the object whose removal shows that a load took
    // effect.
    rt.scenes().LoadNow("LoadTestA");
  }
  // Runs frames until `done` or a bound passes.
  template <class F>
  void RunUntil(F done) {
    // At the bound it simply returns without failing, so callers check the condition again. The
    // sleep gives the loading thread real time, which fixed-step frames do not.
    for (int i = 0; i < 2000 && !done(); ++i) {
      rt.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  Runtime rt;
};

TEST_F(SceneLoadingTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrameKeepingKeptObjects) {
  SceneObject* kept = SceneObject::Create("Kept");
  SceneObject::KeepAcrossScenes(kept);
  Scenes::Load("LoadTestA2_missing");  // unknown: logged, nothing happens
  Scenes::Register("LoadTestC", [] { SceneObject::Create("FromC"); });
  Scenes::Load("LoadTestC");
  EXPECT_NE(SceneObject::Find("FromA"), nullptr) << "not before the frame ends";
  rt.RunFrame();
  EXPECT_EQ(SceneObject::Find("FromA"), nullptr);
  EXPECT_NE(SceneObject::Find("FromC"), nullptr);
  // The same pointer, so the object was kept and not recreated.
  EXPECT_EQ(SceneObject::Find("Kept"), kept);
  EXPECT_EQ(Scenes::ActiveName(), "LoadTestC");
}

TEST_F(SceneLoadingTest, AsyncProgressRisesToNineTenthsThenOneAndDoneOnActivation) {
  auto op = Scenes::LoadAsync("LoadTestB");
  RunUntil([&] { return op->Progress() > 0.4f; });
  // 0.5 x 0.9 = 0.45; the last tenth is left for activation.
  EXPECT_NEAR(op->Progress(), 0.45f, 1e-6) << "the preload's own progress is scaled into [0, 0.9]";
  EXPECT_FALSE(op->IsDone());
  EXPECT_NE(SceneObject::Find("FromA"), nullptr) << "the old scene runs while loading";

  g_release = true;
  RunUntil([&] { return op->IsDone(); });
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(SceneObject::Find("FromA"), nullptr);
  EXPECT_NE(SceneObject::Find("FromB"), nullptr);
}

TEST_F(SceneLoadingTest, AsyncLoadWaitsAtNineTenthsWhileActivationIsHeldBack) {
  // Set beforehand, so the preload finishes without being held up.
  g_release = true;
  auto op = Scenes::LoadAsync("LoadTestB");
  // Cleared before any frame runs, so the load has no chance to activate first.
  op->allowActivation = false;
  RunUntil([&] { return op->Progress() >= 0.9f; });
  for (int i = 0; i < 5; ++i) rt.RunFrame();
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  op->allowActivation = true;
  // Once allowed, a single frame is enough to activate the scene.
  rt.RunFrame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_NE(SceneObject::Find("FromB"), nullptr);
}

TEST_F(SceneLoadingTest, AsyncLoadWithoutPreloadShowsProgressForAFrameFirst) {
  auto op = Scenes::LoadAsync("LoadTestA");
  // With nothing to preload, progress stands at nine tenths from the start.
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  rt.RunFrame();
  EXPECT_FALSE(op->IsDone()) << "the caller gets one frame to show progress";
  rt.RunFrame();
  EXPECT_TRUE(op->IsDone());
}

}  // namespace
}  // namespace engine
