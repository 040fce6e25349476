// The whole game killed at a chosen frame and started again on the same data folder: what the
// player had done before the kill must be there after it. A headless `pailtap` child plays an
// input script; its screenshot of the chosen frame tells the test that the frame has run, and the
// test then kills it with SIGKILL (no exit handlers, no destructors).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `program` with `args`, output to `log`; `dataDir` is the data folder of game and tool.
pid_t Start(const std::string& program, std::vector<std::string> args, const fs::path& dataDir,
            const fs::path& log) {
  args.insert(args.begin(), program);
  std::vector<std::string> env = {"PAILTAP_DATA_DIR=" + dataDir.string(), "PAILTAP_LOCALE=en-US",
                                  "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                  "PATH=/usr/bin:/bin"};
  // The sanitizer builds' settings (suppressions among them) hold for the children too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& v : env) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

class GameKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kGame)) << "build pailtap first: " << kGame;
    ASSERT_TRUE(fs::exists(kTool)) << "build pailtap-tool first: " << kTool;
  }

  // Plays `script` in the game scene and kills the game with `signal` once frame `frame` has
  // run. True when it died of that signal.
  bool PlayAndKillAt(const std::string& script, int frame, int signal = SIGKILL) {
    fs::remove(dir / ("frame-" + std::to_string(frame) + ".png"));
    std::ofstream(dir / "input.txt") << script;
    const fs::path shot = dir / ("frame-" + std::to_string(frame) + ".png");
    const pid_t game =
        Start(kGame,
              {"--headless", "--scene", "GameScene", "--size", "270x480", "--frames", "100000",
               "--data-dir", data.string(), "--input", (dir / "input.txt").string(), "--screenshot",
               std::to_string(frame) + ":" + shot.string()},
              data, dir / "game.log");
    if (game <= 0) return false;
    // The screenshot of the chosen frame is written as that frame ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (!fs::exists(shot) && std::chrono::steady_clock::now() < deadline &&
           waitpid(game, &status, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(game, signal);
    if (waitpid(game, &status, 0) != game) return false;
    return fs::exists(shot) && WIFSIGNALED(status) && WTERMSIG(status) == signal;
  }

  // Starts the game again on the same data folder for a few frames and lets it end normally.
  bool Restart() {
    const pid_t game = Start(kGame,
                             {"--headless", "--scene", "GameScene", "--size", "270x480", "--frames",
                              "10", "--data-dir", data.string()},
                             data, dir / "restart.log");
    int status = 0;
    return game > 0 && waitpid(game, &status, 0) == game && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  // The stored, deciphered value under `key`, as the developer tool reads it.
  std::string Stored(const std::string& key) {
    const fs::path out = dir / "tool.out";
    fs::remove(out);
    const pid_t tool = Start(kTool, {"prefs", "get", key}, data, out);
    int status = 0;
    waitpid(tool, &status, 0);
    std::string text = ReadFile(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  pailtap::test::TempDir dir{"game-kill"};
  fs::path data = dir / "data";
};

TEST_F(GameKillTest, SoundSwitchedOffJustBeforeAKillIsStillOffAfterTheRestart) {
  // The packaged first-run default is sound on; one press turns it off at frame 20.
  ASSERT_TRUE(PlayAndKillAt("20 press Canvas/ButtonSound\n", 22)) << ReadFile(dir / "game.log");
  ASSERT_TRUE(Restart()) << ReadFile(dir / "restart.log");
  EXPECT_EQ(Stored("GlobalSound"), "0") << ReadFile(dir / "game.log");

  // And on again in the next life, killed as suddenly.
  ASSERT_TRUE(PlayAndKillAt("20 press Canvas/ButtonSound\n", 22)) << ReadFile(dir / "game.log");
  ASSERT_TRUE(Restart());
  EXPECT_EQ(Stored("GlobalSound"), "1");
}

}  // namespace
