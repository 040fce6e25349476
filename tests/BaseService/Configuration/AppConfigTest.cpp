// The process-wide configuration: first initialization wins, the file fallback, and publication
// to other threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"

namespace BaseService::Configuration {
namespace {

std::string WithPid(const std::string& pid) {
  return "<AppConfig><GameInfo><Pid>" + pid +
         "</Pid><MaxHighScores>10</MaxHighScores></GameInfo>"
         "<Services><s name='ProductResultService' "
         "url='https://scores.test/'/></Services></AppConfig>";
}

// Each test starts with no current configuration, in a fresh working directory of its own so
// the "AppConfig.xml" fallback reads only what the test put there.
class AppConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig::ResetForTesting();
    m_previous = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pailtap-appconfig-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    std::filesystem::current_path(m_dir);
  }
  void TearDown() override {
    AppConfig::ResetForTesting();
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
  }
  static void WriteFile(const std::string& content) {
    std::ofstream(Config::kDefaultFileName, std::ios::binary) << content;
  }

  std::filesystem::path m_previous;
  std::filesystem::path m_dir;
};

TEST_F(AppConfigTest, CurrentConfigIsNullUntilTheFirstInitialization) {
  EXPECT_EQ(AppConfig::CurrentConfig(), nullptr);
}

TEST_F(AppConfigTest, FirstInitializationWinsUntilReinitialized) {
  AppConfig::Initialize(WithPid("first"), false);
  const auto first = AppConfig::CurrentConfig();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GameInfo.Pid, "first");

  WriteFile(WithPid("from-file"));
  AppConfig::Initialize(WithPid("second"), false);
  AppConfig::Initialize(false);
  AppConfig::Initialize(std::nullopt, false);
  EXPECT_EQ(AppConfig::CurrentConfig(), first);

  AppConfig::Initialize(WithPid("second"), true);
  const auto second = AppConfig::CurrentConfig();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->GameInfo.Pid, "second");
  EXPECT_EQ(first->GameInfo.Pid, "first");  // a pointer to the old model stays valid and intact

  AppConfig::Initialize(true);
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, "from-file");
}

TEST_F(AppConfigTest, WithoutTextTheFileInTheWorkingDirectoryIsRead) {
  WriteFile("\xEF\xBB\xBF" + WithPid("file-pid"));
  AppConfig::Initialize(false);
  ASSERT_NE(AppConfig::CurrentConfig(), nullptr);
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, "file-pid");
  EXPECT_EQ(Config().GameInfo.MaxHighScores, 10);

  WriteFile(WithPid("changed"));
  AppConfig::Initialize(std::nullopt, true);
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, "changed");
}

// Constructed before the game's own call, a consumer locks in the all-default model: the game's
// call with reinitialize false then changes nothing.
TEST_F(AppConfigTest, MissingOrUnreadableFileGivesDefaultsThatLaterCallsKeep) {
  AppConfig::Initialize(false);
  ASSERT_NE(AppConfig::CurrentConfig(), nullptr);
  EXPECT_EQ(*AppConfig::CurrentConfig(), Config::Defaults());
  AppConfig::Initialize(WithPid("game"), false);
  EXPECT_FALSE(AppConfig::CurrentConfig()->GameInfo.Pid.has_value());

  std::filesystem::create_directory(
      Config::kDefaultFileName);  // exists, but cannot be read as a file
  EXPECT_EQ(Config(), Config::Defaults());
  WriteFile("");
  EXPECT_EQ(Config(), Config::Defaults());
}

TEST_F(AppConfigTest, DirectReplacementIsKeptByLaterFirstInitializations) {
  auto own = std::make_unique<Config>(Config::Defaults());
  own->GameInfo.Pid = "set-directly";
  AppConfig::SetCurrentConfig(std::move(own));
  AppConfig::Initialize(WithPid("ignored"), false);
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, "set-directly");
  AppConfig::SetCurrentConfig(nullptr);
  AppConfig::Initialize(WithPid("after-null"), false);
  EXPECT_EQ(AppConfig::CurrentConfig()->GameInfo.Pid, "after-null");
}

// Racing first initializations: exactly one model is ever installed, and every caller sees it.
TEST_F(AppConfigTest, RacingFirstInitializationsInstallExactlyOneModel) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    AppConfig::ResetForTesting();
    std::barrier start(kThreads);
    std::vector<const Config*> seen(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const std::string text = WithPid("thread-" + std::to_string(t));
        start.arrive_and_wait();
        AppConfig::Initialize(text, false);
        seen[t] = AppConfig::CurrentConfig();
      });
    }
    for (auto& thread : threads) thread.join();
    const auto installed = AppConfig::CurrentConfig();
    ASSERT_NE(installed, nullptr);
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(seen[t], installed) << "round " << round << ", thread " << t;
    EXPECT_TRUE(installed->GameInfo.Pid->starts_with("thread-"));
  }
}

// Workers that find the pointer set must see the whole model; under TSan this fails loudly if
// the hand-over were a plain pointer.
TEST_F(AppConfigTest, WorkersSeeAFullyBuiltModel) {
  constexpr int kReaders = 4;
  std::atomic<int> ok{0};
  std::vector<std::thread> readers;
  readers.reserve(kReaders);
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      const Config* config = nullptr;
      while (!(config = AppConfig::CurrentConfig()) &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      if (config && config->GameInfo.Pid == "published" &&
          config->WebServices.Service.size() == 1 &&
          config->WebServices.Service[0].Url == "https://scores.test/") {
        ok.fetch_add(1);
      }
    });
  }
  AppConfig::Initialize(WithPid("published"), false);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(ok.load(), kReaders);
}

}  // namespace
}  // namespace BaseService::Configuration
