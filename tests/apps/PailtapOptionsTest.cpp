// The game's command line refuses values it cannot honour, with a message and status 2, before
// anything starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ShellText.h"
#include "tests/support/TempDir.h"

namespace {

using pailtap::test::ShellQuote;

namespace fs = std::filesystem;

// `args` follow `--headless` on the command line, and `message` need only occur somewhere in what
// the game writes to standard error. A row can therefore give the full text, as the first one
// does, or just its beginning.
struct Case {
  std::vector<std::string> args;
  std::string message;
};

TEST(PailtapOptionsTest, OutOfRangeValuesAreRefusedWithStatusTwo) {
  const std::string game = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
  // Stops the test here if the program is missing; otherwise the shell's status 127 would fail
  // every row below.
  ASSERT_TRUE(std::filesystem::exists(game)) << "build pailtap first: " << game;
  pailtap::test::TempDir dir{"pailtap-options"};
  // The values sit on or past the limits: 1000000001 is one above the largest frame count,
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and `12x` starts as
  // a valid number. `/dev/zero` never ends, so refusing it depends on a read that stops at a
  // limit, here 4 MiB.
  const std::vector<Case> cases = {
      {{"--frames", "-5"}, "error: --frames expects a whole number from 1 to 1000000000, got '-5'"},
      {{"--frames", "0"}, "error: --frames expects"},
      {{"--frames", "9223372036854775808"}, "error: --frames expects"},
      {{"--frames", "1000000001"}, "error: --frames expects"},
      {{"--frames", "12x"}, "error: --frames expects"},
      {{"--frames", ""}, "error: --frames expects"},
      {{"--dt", "nan"}, "error: --dt expects seconds above 0 and at most 1, got 'nan'"},
      {{"--dt", "inf"}, "error: --dt expects"},
      {{"--dt", "1e308"}, "error: --dt expects"},
      {{"--dt", "0"}, "error: --dt expects"},
      {{"--dt", "-0.016"}, "error: --dt expects"},
      {{"--data-dir", ""}, "error: --data-dir expects a folder, got ''"},
      {{"--config", "/dev/zero"},
       "error: --config cannot read '/dev/zero': larger than 4194304 bytes "
       "(PAILTAP_CONFIG_MAX_BYTES)"},
  };
  for (const Case& c : cases) {
    std::string cmd = ShellQuote(game) + " --headless";
    // Quoting keeps an empty value as an argument of its own; unquoted, the shell would drop it
    // and the option would have no value at all.
    for (const auto& a : c.args) cmd += " " + ShellQuote(a);
    SCOPED_TRACE(cmd);
    // Added after the trace, so a failure shows only the game's own command. `>` truncates both
    // files, so a row reads no output from the row before.
    cmd += " > " + ShellQuote((dir / "out").string()) + " 2> " + ShellQuote((dir / "err").string());
    // `raw` is a wait status, not the exit code: on Linux an exit with 2 arrives as 512, hence the
    // macros below.
    const int raw = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::stringstream err;
    err << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST(PailtapOptionsTest, CipherSettingsThatWouldStoreReadableDataStopTheStart) {
  const std::string game = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
  pailtap::test::TempDir dir{"pailtap-options"};
  for (const auto& [setting, message] : std::vector<std::pair<std::string, std::string>>{
           {"PAILTAP_PREFS_SALT=short", "error: PAILTAP_PREFS_SALT is shorter than 8 bytes"},
           {"PAILTAP_PREFS_PASSWORD=", "error: PAILTAP_PREFS_PASSWORD is empty"}}) {
    SCOPED_TRACE(setting);
    // `env` changes the variable for this one run only. A setting that ends in `=` makes it empty,
    // which differs from leaving it unset.
    const std::string cmd = "env " + ShellQuote(setting) + " " + ShellQuote(game) +
                            " --headless --frames 1 --data-dir " +
                            ShellQuote((dir / "data").string()) + " 2> " +
                            ShellQuote((dir / "err").string());
    const int raw = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::stringstream err;
    err << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
  }
  // Both runs used the same data folder, so one check after the loop covers them.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.sqlite3"));
}

// A screenshot or dump that the disk cannot take is an error, and the file already there stays.
TEST(PailtapOptionsTest, OutputThatCannotReachAFullDiskFailsTheRun) {
  const std::string game = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
  pailtap::test::TempDir dir{"pailtap-options"};
  const fs::path shot = dir / "shot.png", dump = dir / "dump.json";
  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before the game starts.
  std::ofstream(shot) << "old picture";
  std::ofstream(dump) << "old dump";
  // No file of the run may grow past 2 KiB: the kernel's stand-in for a full disk. The shell's
  // own output goes through a pipe, which the limit does not touch.
  const std::string cmd = "sh -c \"trap '' XFSZ; ulimit -f 4; " + ShellQuote(game) +
                          " --headless --scene DemoScene --frames 2 --size 270x480 --data-dir " +
                          ShellQuote((dir / "data").string()) +
                          " --screenshot 1:" + ShellQuote(shot.string()) +
                          " --dump-scene 1:" + ShellQuote(dump.string()) +
                          " 2>&1; echo exit=\\$?\" | cat > " + ShellQuote((dir / "log").string());
  // `raw` is the status of `cat`, the last command in the pipeline. The game's own status is the
  // `exit=` line in the log; the `$` is escaped so that the inner shell expands it after the game
  // ends.
  const int raw = std::system(cmd.c_str());
  std::ifstream in(dir / "log");
  std::stringstream log;
  log << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_NE(log.str().find("exit=1"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("cannot write screenshot"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("cannot write scene dump"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("written to"), std::string::npos) << log.str();
  std::ifstream shotIn(shot), dumpIn(dump);
  // Comparing the whole contents also catches a file that was truncated or partly overwritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shotIn), {}), "old picture");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dumpIn), {}), "old dump");
}

// The counterpart to the refusals: a step of exactly 1 second, the upper limit, is accepted.
TEST(PailtapOptionsTest, InRangeValuesRun) {
  const std::string game = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
  pailtap::test::TempDir dir{"pailtap-options"};
  const std::string cmd = ShellQuote(game) + " --headless --scene DemoScene" +
                          " --frames 3 --dt 1 --data-dir " + ShellQuote((dir / "data").string()) +
                          " > /dev/null 2>&1";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
}

}  // namespace
