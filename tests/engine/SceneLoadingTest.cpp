// Scene loading: immediate loads at the end of the frame, asynchronous loads with progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/SceneManager.h"

namespace engine {
namespace {

std::atomic<bool> g_release{false};

class SceneLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.SetClockMode(ClockMode::FixedStep, 1.0 / 60);
    g_release = false;
    SceneManager::Register("LoadTestA", [] { GameObject::Create("FromA"); });
    SceneManager::Register(
        "LoadTestB", SceneDefinition{[] { GameObject::Create("FromB"); },
                                     [](const std::function<void(float)>& progress) {
                                       progress(0.5f);
                                       while (!g_release)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     }});
    rt.scenes().LoadNow("LoadTestA");
  }
  // Runs frames until `done` or a bound passes.
  template <class F>
  void RunUntil(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      rt.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  Runtime rt;
};

TEST_F(SceneLoadingTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrameKeepingKeptObjects) {
  GameObject* kept = GameObject::Create("Kept");
  GameObject::DontDestroyOnLoad(kept);
  SceneManager::LoadScene("LoadTestA2_missing");  // unknown: logged, nothing happens
  SceneManager::Register("LoadTestC", [] { GameObject::Create("FromC"); });
  SceneManager::LoadScene("LoadTestC");
  EXPECT_NE(GameObject::Find("FromA"), nullptr) << "not before the frame ends";
  rt.RunFrame();
  EXPECT_EQ(GameObject::Find("FromA"), nullptr);
  EXPECT_NE(GameObject::Find("FromC"), nullptr);
  EXPECT_EQ(GameObject::Find("Kept"), kept);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "LoadTestC");
}

TEST_F(SceneLoadingTest, AsyncProgressRisesToNineTenthsThenOneAndDoneOnActivation) {
  auto op = SceneManager::LoadSceneAsync("LoadTestB");
  RunUntil([&] { return op->progress() > 0.4f; });
  EXPECT_NEAR(op->progress(), 0.45f, 1e-6) << "the preload's own progress is scaled into [0, 0.9]";
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(GameObject::Find("FromA"), nullptr) << "the old scene runs while loading";

  g_release = true;
  RunUntil([&] { return op->isDone(); });
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(GameObject::Find("FromA"), nullptr);
  EXPECT_NE(GameObject::Find("FromB"), nullptr);
}

TEST_F(SceneLoadingTest, AsyncLoadWaitsAtNineTenthsWhileActivationIsHeldBack) {
  g_release = true;
  auto op = SceneManager::LoadSceneAsync("LoadTestB");
  op->allowSceneActivation = false;
  RunUntil([&] { return op->progress() >= 0.9f; });
  for (int i = 0; i < 5; ++i) rt.RunFrame();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  op->allowSceneActivation = true;
  rt.RunFrame();
  EXPECT_TRUE(op->isDone());
  EXPECT_NE(GameObject::Find("FromB"), nullptr);
}

TEST_F(SceneLoadingTest, AsyncLoadWithoutPreloadShowsProgressForAFrameFirst) {
  auto op = SceneManager::LoadSceneAsync("LoadTestA");
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  rt.RunFrame();
  EXPECT_FALSE(op->isDone()) << "the caller gets one frame to show progress";
  rt.RunFrame();
  EXPECT_TRUE(op->isDone());
}

}  // namespace
}  // namespace engine
