// `pailtap-tool prefs …`, run as the developer runs it, against a store of its own per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs the built tool against a preference store in the test's own temporary folder and checks
// exit status, output and error text. Start forks and executes it with an exact argument list and
// environment, Finish waits and reads the output files, and Tool does both in turn. Several runs
// may overlap if each has its own name. Values are written by one run and read by another, so they
// must have reached the disk. The tests expect 0 for success, 1 for an absent key, 2 for a store
// that cannot be used, 3 for a change not stored and 4 for refused text or settings.
const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

// Under these the fixtures below were computed with Python's PBKDF2 and the OpenSSL command line
// (see tests/game/persistence/EncryptedPrefsTest.cpp for the commands).
constexpr const char* kPassword = "MilkingMeadow";
constexpr const char* kSalt = "PailSalt2026";
// The stored forms of the key GlobalSound and the value 1. They are compared exactly, so the same
// text under the same settings must always encipher to the same result.
constexpr const char* kGlobalSoundKey = "UGFpbFNhbHQyMDI2Rfsm5pqy86Vx9O8p4T91Fg==";
constexpr const char* kOneValue = "UGFpbFNhbHQyMDI2mkdgg9u8r+s=";
constexpr const char* kNicknameKey = "UGFpbFNhbHQyMDI200AIqYwUSBaxyw5j/JYZPg==";
constexpr const char* kMilkaOtherSalt =
    "T3RoZXJTYWx0MTIzEP+iKqw6UkY=";  // "Milka", salt OtherSalt123

// exitCode stays -1 if the fork failed or the run did not exit normally.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrefsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(kTool)) << "build pailtap-tool first: " << kTool; }

  // Starts the tool with an argument vector (no shell) and a controlled environment, its output
  // into `name`.stdout and `name`.stderr. `fileSizeLimit` (bytes) stands in for a full disk: no
  // file of the run may grow past it.
  pid_t Start(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {},
              rlim_t fileSizeLimit = RLIM_INFINITY, const std::string& name = "run") {
    // execve passes on this list and nothing else, so variables from the developer's shell cannot
    // influence a run.
    std::vector<std::string> env = {"PAILTAP_DATA_DIR=" + (dir / "data").string(),
                                    std::string("PAILTAP_PREFS_PASSWORD=") + kPassword,
                                    std::string("PAILTAP_PREFS_SALT=") + kSalt,
                                    "PAILTAP_LOCALE=en-US", "PATH=/usr/bin:/bin"};
    for (const auto& extra : extraEnv) {  // an override replaces the default of the same name
      // Keeps the equals sign, so PAILTAP_PREFS_SALT=x replaces PAILTAP_PREFS_SALT= but not a
      // longer name with the same beginning. An entry must contain one: without it var would be
      // empty and every default would be erased.
      std::string var = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& v) { return v.rfind(var, 0) == 0; });
      env.push_back(extra);
    }
    args.insert(args.begin(), kTool);
    fs::path out = dir / (name + ".stdout"), err = dir / (name + ".stderr");
    pid_t child = fork();
    if (child == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      if (fileSizeLimit != RLIM_INFINITY) {
        // By default this signal kills the process. When it is ignored, which survives execve, the
        // write fails instead and the tool can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{fileSizeLimit, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // The pointers lead into args and env, which must stay unchanged until execve; both arrays
      // need a null pointer at the end.
      std::vector<char*> argv, envp;
      for (auto& a : args) argv.push_back(a.data());
      for (auto& v : env) envp.push_back(v.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(kTool.c_str(), argv.data(), envp.data());
      // Reached only if execve failed. _exit leaves out the exit handlers and buffered output
      // copied from the test process, which must not run twice.
      _exit(127);
    }
    return child;
  }

  ToolRun Finish(pid_t child, const std::string& name = "run") {
    ToolRun run;
    int status = 0;
    // The test for a positive id matters: after a failed fork the id is -1, and waitpid(-1) would
    // wait for any child.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      run.exitCode = WEXITSTATUS(status);
    // Read after the wait, when the output is complete; name must be the one given to Start.
    run.out = ReadFile(dir / (name + ".stdout"));
    run.err = ReadFile(dir / (name + ".stderr"));
    return run;
  }

  ToolRun Tool(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {},
               rlim_t fileSizeLimit = RLIM_INFINITY) {
    return Finish(Start(std::move(args), extraEnv, fileSizeLimit));
  }

  pailtap::test::TempDir dir{"prefs-tool"};
};

TEST_F(PrefsCommandTest, SetThenGetPrintsTheValue) {
  ASSERT_EQ(Tool({"prefs", "set", "Nickname", "Kráva Milka"}).exitCode, 0);
  ToolRun run = Tool({"prefs", "get", "Nickname"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Kráva Milka\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(PrefsCommandTest, GetOfAnAbsentKeyFailsWithAMessage) {
  ToolRun run = Tool({"prefs", "get", "never"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("never"), std::string::npos);
}

TEST_F(PrefsCommandTest, RawDumpShowsTheStoredEncipheredPairs) {
  ASSERT_EQ(Tool({"prefs", "set", "GlobalSound", "1"}).exitCode, 0);
  ToolRun run = Tool({"prefs", "dump", "--raw"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kGlobalSoundKey) + "\t" + kOneValue + "\n");
}

TEST_F(PrefsCommandTest, PlantedRawEntriesReadBackThroughTheCipher) {
  // The value was enciphered with another salt than the one set for the run and still reads as
  // Milka, so reading may not depend on equal salts.
  ASSERT_EQ(Tool({"prefs", "set-raw", kNicknameKey, kMilkaOtherSalt}).exitCode, 0);
  ASSERT_EQ(Tool({"prefs", "set-raw", "foreign", "plain text"}).exitCode, 0);
  EXPECT_EQ(Tool({"prefs", "get", "Nickname"}).out, "Milka\n");
  ToolRun dump = Tool({"prefs", "dump"});
  EXPECT_EQ(dump.exitCode, 0);
  // The foreign entry cannot be deciphered and is shown as stored. Order goes by byte, so N (78)
  // comes before f (102).
  EXPECT_EQ(dump.out, "Nickname\tMilka\nforeign\tplain text\n");
  EXPECT_NE(dump.err.find("warning: Decrypt Exception: "), std::string::npos);
}

TEST_F(PrefsCommandTest, DumpIsSortedAndEscapesSeparators) {
  // Stored out of order to show that the dump sorts. Line break, tab and backslash are escaped, so
  // an entry remains one line with one separating tab, even with an empty value.
  for (auto [k, v] : {std::pair{"b", "2"}, {"a", "line\nbreak\tand\\slash"}, {"c", ""}}) {
    ASSERT_EQ(Tool({"prefs", "set", k, v}).exitCode, 0);
  }
  EXPECT_EQ(Tool({"prefs", "dump"}).out, "a\tline\\nbreak\\tand\\\\slash\nb\t2\nc\t\n");
}

TEST_F(PrefsCommandTest, DeleteRemovesTheEntry) {
  Tool({"prefs", "set", "a", "1"});
  Tool({"prefs", "set", "b", "2"});
  EXPECT_EQ(Tool({"prefs", "delete", "a"}).exitCode, 0);
  EXPECT_EQ(Tool({"prefs", "get", "a"}).exitCode, 1);
  EXPECT_EQ(Tool({"prefs", "dump"}).out, "b\t2\n");
}

TEST_F(PrefsCommandTest, DataDirOptionAndCipherSettingsAreHonoured) {
  fs::path other = dir / "other";
  ASSERT_EQ(Tool({"--data-dir", other.string(), "prefs", "set", "Nickname", "Milka"},
                 {"PAILTAP_PREFS_SALT=OtherSalt123"})
                .exitCode,
            0);
  EXPECT_TRUE(fs::exists(other / "prefs.sqlite3"));
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite3"));
  // This run has the default salt again, which makes no difference to a raw dump as it shows the
  // text as stored.
  ToolRun raw = Tool({"--data-dir", other.string(), "prefs", "dump", "--raw"});
  EXPECT_NE(raw.out.find(std::string("\t") + kMilkaOtherSalt + "\n"), std::string::npos) << raw.out;
  // The option may follow the command as well.
  ToolRun after = Tool({"prefs", "dump", "--raw", "--data-dir", other.string()});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.out, raw.out);
}

TEST_F(PrefsCommandTest, UnusableDataFolderFailsClearly) {
  // A folder cannot be created below a regular file, whatever rights the user running the tests
  // has.
  std::ofstream(dir / "blocker") << "x";
  ToolRun run = Tool({"--data-dir", (dir / "blocker" / "data").string(), "prefs", "set", "a", "1"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("cannot use the store"), std::string::npos) << run.err;
}

TEST_F(PrefsCommandTest, ChangesThatCannotReachAFullDiskFail) {
  ASSERT_EQ(Tool({"prefs", "set", "kept", "1"}).exitCode, 0);
  // The standard streams are files of this run too, so the limit leaves them room.
  const rlim_t full = 1024;
  ToolRun set = Tool({"prefs", "set", "Nickname", "Milka"}, {}, full);
  EXPECT_EQ(set.exitCode, 3);
  EXPECT_NE(set.err.find("did not reach the store"), std::string::npos) << set.err;
  // Deleting also has to write, so it fails under the same limit.
  ToolRun del = Tool({"prefs", "delete", "kept"}, {}, full);
  EXPECT_EQ(del.exitCode, 3);
  EXPECT_NE(del.err.find("did not reach the store"), std::string::npos) << del.err;
  // Without the limit, the one old entry remains: the failed delete kept it and the failed set
  // left nothing behind.
  EXPECT_EQ(Tool({"prefs", "dump"}).out, "kept\t1\n");
}

TEST_F(PrefsCommandTest, SimultaneousRunsQueueInsteadOfRefusingEachOther) {
  constexpr int kRunners = 6, kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> runs;
    // All six are started before the first is awaited, so they compete for the store. Each has its
    // own output name and key: runner 2 in round 5 writes k2-5.
    for (int r = 0; r < kRunners; ++r) {
      const std::string id = std::to_string(r) + "-" + std::to_string(round);
      runs.push_back(Start({"prefs", "set", "k" + id, id}, {}, RLIM_INFINITY, "run" + id));
    }
    for (int r = 0; r < kRunners; ++r) {
      const std::string id = std::to_string(r) + "-" + std::to_string(round);
      ToolRun run = Finish(runs[static_cast<size_t>(r)], "run" + id);
      EXPECT_EQ(run.exitCode, 0) << id << ": " << run.err;
    }
  }
  ToolRun dump = Tool({"prefs", "dump"});
  // Each entry takes one line, so 6 × 8 = 48 lines mean that no run overwrote the work of another.
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), kRunners * kRounds) << dump.out;
}

TEST_F(PrefsCommandTest, AStoreHeldByARunningGameIsRefusedWithADistinctStatus) {
  ASSERT_EQ(Tool({"prefs", "set", "Nickname", "Milka"}).exitCode, 0);
  // This process plays the game: it holds the store for its whole run.
  auto game = engine::PreferenceFile::Open(dir / "data" / "prefs.sqlite3");
  // The check below needs a store really held on disk, so the test stops here if opening did not
  // achieve that.
  ASSERT_TRUE(game->IsPersistent());
  ToolRun busy = Tool({"prefs", "get", "Nickname"});
  EXPECT_EQ(busy.exitCode, 2);
  EXPECT_NE(busy.err.find("a running game (process " + std::to_string(getpid()) + ") holds it"),
            std::string::npos)
      << busy.err;
  // Gives the store up; the same command then succeeds, and an absent key gives 1, distinct from
  // the 2 of a busy store.
  game.reset();
  EXPECT_EQ(Tool({"prefs", "get", "Nickname"}).exitCode, 0);
  EXPECT_EQ(Tool({"prefs", "get", "never"}).exitCode, 1);
  ToolRun help = Tool({"prefs", "--help"});
  EXPECT_NE(help.out.find("1 no entry under KEY"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("2 the store is busy or unusable"), std::string::npos) << help.out;
}

TEST_F(PrefsCommandTest, TextThatIsNotUtf8IsRefused) {
  // The bytes FF and FE occur nowhere in UTF-8. The cases put them in the key and the value of set
  // and in the keys of get and delete.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"set", "\xff", "1"}, {"set", "k", "\xfe"}, {"get", "\xff"}, {"delete", "\xfe"}}) {
    std::vector<std::string> full = args;
    full.insert(full.begin(), "prefs");
    SCOPED_TRACE(args[0] + " " + args[1]);
    ToolRun run = Tool(full);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("is not valid UTF-8 text"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Tool({"prefs", "dump", "--raw"}).out, "");
}

TEST_F(PrefsCommandTest, CipherSettingsThatWouldStoreReadableDataAreRefused) {
  // The first salt has seven bytes, one fewer than the minimum. Each setting replaces the valid
  // default of the same name for its run.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PAILTAP_PREFS_SALT=Pail7by", "PAILTAP_PREFS_SALT is shorter than 8 bytes"},
      {"PAILTAP_PREFS_SALT=", "PAILTAP_PREFS_SALT is shorter than 8 bytes"},
      {"PAILTAP_PREFS_PASSWORD=", "PAILTAP_PREFS_PASSWORD is empty"},
  };
  for (const auto& [setting, message] : cases) {
    SCOPED_TRACE(setting);
    ToolRun run = Tool({"prefs", "set", "Nickname", "Milka"}, {setting});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
  // The settings are checked before the store is created, so a refused run leaves no database
  // file.
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite3"));
}

}  // namespace
