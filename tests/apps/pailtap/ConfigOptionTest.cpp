// `pailtap --config FILE` run as a program: the file's configuration replaces the packaged one,
// first-run defaults and service endpoints included, and an unreadable file stops the start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "tests/game/support/PortalServers.h"
#include "tests/support/ShellText.h"
#include "tests/support/TempDir.h"

namespace {

using pailtap::test::ReadWholeFile;
using pailtap::test::ShellQuote;

using game::EncryptedPrefs;

// The test and the game it starts share one data folder: Store seeds the preferences, RunGame
// plays in a process of its own, and Stored reads back what that process left. Store and Stored
// each open and close the store themselves, so the test does not hold it open while the game runs.
class ConfigOptionTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so neither an open store nor this test's preference state
  // carries over into the next test.
  void TearDown() override {
    engine::PreferenceStore::Close();
    EncryptedPrefs::ResetToConfigured();
  }

  // Runs the game headless in the test's data folder; returns the exit status.
  int RunGame(const std::vector<std::string>& args, const std::string& script) {
    const std::string game = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
    if (!std::filesystem::exists(game)) {
      // ASSERT cannot be used in a function that returns a value, so the failure is recorded here.
      // The -1 alone would satisfy the missing-file test, which only wants a status other than 0.
      ADD_FAILURE() << "build the pailtap target first: " << game;
      return -1;
    }
    // The temporary stream closes at the end of the statement, so the whole script is on disk
    // before the game starts.
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = ShellQuote(game) + " --headless --scene GameScene --data-dir " +
                      ShellQuote(data.string()) + " --input " +
                      ShellQuote((dir / "script.txt").string());
    // Each argument is quoted by itself, so a path with spaces stays one argument.
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " > " + ShellQuote((dir / "out").string()) + " 2> " + ShellQuote((dir / "err").string());
    const int raw = std::system(cmd.c_str());
    err = ReadWholeFile(dir / "err");
    // system() gives a wait status, not an exit code: an exit with 3 arrives as 768 on Linux and
    // is unpacked to 3. A shell that could not be started or was killed gives -1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // The game's store, read with the same configured secrets the game uses.
  std::string Stored(const std::string& key) {
    engine::PreferenceStore::Open(data / "prefs.sqlite3");
    EncryptedPrefs::ResetToConfigured();
    std::string v = EncryptedPrefs::GetString(key);
    engine::PreferenceStore::Close();
    return v;
  }
  void Store(const std::vector<std::pair<std::string, std::string>>& entries) {
    engine::PreferenceStore::Open(data / "prefs.sqlite3");
    EncryptedPrefs::ResetToConfigured();
    for (const auto& [k, v] : entries) EncryptedPrefs::SetString(k, v);
    engine::PreferenceStore::Close();
  }

  // Must stay declared before data, which is built from it; members are initialised in declaration
  // order.
  pailtap::test::TempDir dir{"config-option"};
  std::filesystem::path data = dir / "data";
  // Standard error of the latest RunGame, overwritten by each run and printed when a check fails.
  std::string err;
};

TEST_F(ConfigOptionTest, TheFilesConfigurationReplacesThePackagedOne) {
  gametest::PortalServers portal;
  portal.score.Answer({200, gametest::RowsAnswer("GetPagedResultsForProduct", {})});
  // A server of our own: the file's entry names its address (authentication then off).
  const std::string config = (dir / "other.xml").string();
  std::ofstream(config) << "<AppConfig><GameInfo><Pid>pid-other</Pid><Nickname>FromTheFile"
                           "</Nickname><MaxHighScores>7</MaxHighScores></GameInfo><Services>"
                           "<Service name=\"ProductResultService\" url=\""
                        << portal.score.Url("/other/ProductResultService.svc")
                        << "\" user=\"\" password=\"\"/></Services></AppConfig>";
  Store({{"isServer", "1"}});
  ASSERT_EQ(RunGame({"--config", config, "--frames", "120"}, "5 press Canvas/ButtonHighScores\n"),
            0)
      << err;
  EXPECT_EQ(Stored("Nickname"), "FromTheFile");
  EXPECT_EQ(Stored("maxHighScores"), "7");
  const auto requests = portal.ScoreRequests("GetPagedResultsForProduct");
  // Has to be an ASSERT, since the checks below index requests[0], which an empty list does not
  // have.
  ASSERT_EQ(requests.size(), 1u) << err;
  EXPECT_EQ(requests[0].path, "/other/ProductResultService.svc");
  EXPECT_TRUE(requests[0].authorization.empty());
  EXPECT_EQ(gametest::ElementText(requests[0].body, "Pid"), "pid-other");
  // The file's 7 is checked at both ends: kept in the store and sent as the size of the request.
  EXPECT_EQ(gametest::ElementText(requests[0].body, "Top"), "7");
}

TEST_F(ConfigOptionTest, AFileThatCannotBeReadStopsTheStart) {
  EXPECT_NE(RunGame({"--config", (dir / "missing.xml").string(), "--frames", "5"}, ""), 0);
  // A non-zero status could also come from a crash; the option's name in the message ties the stop
  // to the bad file.
  EXPECT_NE(err.find("--config"), std::string::npos) << err;
}

}  // namespace
