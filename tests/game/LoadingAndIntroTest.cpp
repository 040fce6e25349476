// The road into the game: the loading bar's text and progress, and the intro clip handing over to
// "GameScene" at its end or on any failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Current.h"
#include "engine/Resources.h"
#include "engine/Video.h"
#include "game/LoadingBarScript.h"
#include "game/VideoControler.h"
#include "tests/game/GameSceneRun.h"

using namespace game;  // the game components under test

using gametest::SceneRun;

namespace {

// --- Loading bar -------------------------------------------------------------------------------

LoadingBarScript* Bar(SceneRun& run) { return run.Find<LoadingBarScript>(); }
std::string BarText(SceneRun& run) { return Bar(run)->loadingText->text; }

TEST(LoadingBarScriptTest, FirstFrameShowsLoadingAndAQuickLoadNeverShowsANumber) {
  SceneRun run("LoadingScene");
  // What each frame draws: the scene may be swapped at the end of the very frame that wrote it.
  std::vector<std::string> drawn;
  auto frame = [&] {
    run.runtime().RunFrame([&] {
      if (LoadingBarScript* bar = Bar(run)) drawn.push_back(bar->loadingText->text);
    });
  };
  frame();
  ASSERT_NE(Bar(run), nullptr);
  EXPECT_TRUE(Bar(run)->LoadStarted());
  EXPECT_TRUE(run.Object("LoadingBar")->IsActiveSelf());
  // The farm needs no preparation: it is swapped in at the first chance, before a number shows.
  for (int i = 0; i < 10 && engine::Scenes::ActiveName() != "GameScene"; ++i) frame();
  EXPECT_EQ(engine::Scenes::ActiveName(), "GameScene");
  EXPECT_NE(run.Find<GameManager>(), nullptr);
  ASSERT_FALSE(drawn.empty());
  for (const std::string& t : drawn) EXPECT_EQ(t, "Loading...");
}

// A scene whose preparation reports half its work and then waits to be let go.
struct SlowScene {
  static inline std::atomic<bool> release{false};
  static inline std::atomic<bool> halfway{false};
  static void Register() {
    release = false;
    halfway = false;
    engine::SceneDefinition def;
    def.build = [] { engine::SceneObject::Create("SlowSceneRoot"); };
    def.preload = [](const std::function<void(float)>& progress) {
      progress(0.5f);
      halfway = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!release && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    engine::Scenes::Register("LoadingBarTest.Slow", def);
  }
  ~SlowScene() { release = true; }
};

TEST(LoadingBarScriptTest, ProgressIsShownAsAPercentageOfNinetyPercent) {
  SlowScene slow;
  SlowScene::Register();
  SceneRun run("LoadingScene");
  Bar(run)->LoadingSceneName = "LoadingBarTest.Slow";
  run.Frame();
  EXPECT_EQ(BarText(run), "Loading...");
  const auto op = Bar(run)->Operation();
  ASSERT_NE(op, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!SlowScene::halfway && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(SlowScene::halfway);
  ASSERT_FLOAT_EQ(op->Progress(), 0.45f);
  run.Frame(3);
  EXPECT_EQ(BarText(run), "50%");
  EXPECT_FLOAT_EQ(Bar(run)->sliderBar->value(), 0.5f);
  run.Frame(30);
  EXPECT_EQ(BarText(run), "50%") << "the load is started once and keeps reporting";
  EXPECT_EQ(Bar(run)->Operation(), op);

  SlowScene::release = true;
  // The preparation finishes on its worker in its own time; frames go on meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine::Scenes::ActiveName() != "LoadingBarTest.Slow" &&
         std::chrono::steady_clock::now() < deadline) {
    run.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(engine::Scenes::ActiveName(), "LoadingBarTest.Slow");
  EXPECT_NE(run.Object("SlowSceneRoot"), nullptr);
  EXPECT_TRUE(op->IsDone());
}

// --- Intro video ---------------------------------------------------------------------------------

// A clip of `frames` pictures at 30 per second, or one that cannot be opened (frames < 0) or
// breaks while playing (frames == 0 after the first picture).
class FakeDecoder : public engine::IVideoDecoder {
 public:
  FakeDecoder(int frames, bool breaks) : m_left(frames), m_breaks(breaks) {}
  bool Open(const std::string&, std::string& error) override {
    if (m_left < 0) {
      error = "no such clip";
      return false;
    }
    return true;
  }
  double FrameRate() const override { return 30; }
  bool Next(engine::VideoFrame& frame, std::string& error) override {
    if (m_left == 0) {
      if (m_breaks) error = "corrupt packet";
      return false;
    }
    --m_left;
    frame.width = frame.height = 2;
    frame.rgba.assign(16, 0);
    return true;
  }

 private:
  int m_left;
  bool m_breaks;
};

struct IntroCase {
  const char* name;
  int frames;                // pictures the clip has (-1: cannot be opened)
  bool breaks;               // decoding fails after the last picture
  int minFrames, maxFrames;  // engine frames until the game scene is there
};

void PrintTo(const IntroCase& c, std::ostream* os) { *os << c.name; }

class VideoControlerTest : public ::testing::TestWithParam<IntroCase> {
 protected:
  void TearDown() override { engine::SetVideoDecoderFactory(nullptr); }
};

TEST_P(VideoControlerTest, IntroHandsOverToTheGameScene) {
  const IntroCase c = GetParam();
  engine::SetVideoDecoderFactory([c] { return std::make_unique<FakeDecoder>(c.frames, c.breaks); });
  SceneRun run("IntroScene");
  ASSERT_NE(run.Find<VideoControler>(), nullptr);
  int frames = 0;
  while (engine::Scenes::ActiveName() != "GameScene" && frames < 200) {
    run.Frame();
    ++frames;
  }
  EXPECT_EQ(engine::Scenes::ActiveName(), "GameScene");
  EXPECT_GE(frames, c.minFrames);
  EXPECT_LE(frames, c.maxFrames);
  EXPECT_NE(run.Find<GameManager>(), nullptr);
  EXPECT_EQ(run.Find<VideoControler>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoControlerTest,
                         ::testing::Values(IntroCase{"cannot be opened", -1, false, 1, 1},
                                           IntroCase{"breaks while playing", 3, true, 5, 8},
                                           IntroCase{"plays to its end", 3, false, 5, 8}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(VideoControlerTest, ErrorHandlerUnsubscribesItselfBeforeLeaving) {
  SceneRun run("");
  engine::SceneObject* go = engine::SceneObject::Create("Intro");
  go->SetActive(false);
  auto* player = go->AddComponent<engine::VideoPlayer>();
  player->playOnCreate = false;
  auto* controller = go->AddComponent<VideoControler>();
  controller->videoPlayer = player;
  go->SetActive(true);
  EXPECT_EQ(player->failed.size(), 1u);
  EXPECT_EQ(player->ended.size(), 1u);
  engine::SetVideoDecoderFactory([] { return std::make_unique<FakeDecoder>(-1, false); });
  player->Play();  // fails at once and reports it
  engine::SetVideoDecoderFactory(nullptr);
  EXPECT_EQ(player->failed.size(), 0u);
  EXPECT_EQ(player->ended.size(), 1u);
  run.Frame();
  EXPECT_EQ(engine::Scenes::ActiveName(), "GameScene");
}

TEST(VideoControlerTest, ShippedIntroClipPlaysThroughToTheGame) {
  if (!std::filesystem::exists(engine::Resources::Path("video/intro.mp4")))
    GTEST_SKIP() << "the intro clip is not in the assets";
  SceneRun run("IntroScene");
  run.Frame();
  auto* player = run.Find<engine::VideoPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsPlaying()) << "the clip decodes";
  EXPECT_GT(player->CurrentFrame().width, 0);
  ASSERT_TRUE(run.FrameUntil([] { return engine::Scenes::ActiveName() == "GameScene"; }, 60 * 30));
  EXPECT_FALSE(std::any_of(run.log.begin(), run.log.end(), [](const std::string& l) {
    return l.rfind("VideoPlayer:", 0) == 0;
  })) << "ended, not failed";
}

}  // namespace
