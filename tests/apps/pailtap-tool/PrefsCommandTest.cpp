// `pailtap-tool prefs …`, run as the developer runs it, against a store of its own per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

// Under these the fixtures below were computed with Python's PBKDF2 and the OpenSSL command line
// (see tests/game/persistence/EncryptedPrefsTest.cpp for the commands).
constexpr const char* kPassword = "MilkingMeadow";
constexpr const char* kSalt = "PailSalt2026";
constexpr const char* kGlobalSoundKey = "UGFpbFNhbHQyMDI2Rfsm5pqy86Vx9O8p4T91Fg==";
constexpr const char* kOneValue = "UGFpbFNhbHQyMDI2mkdgg9u8r+s=";
constexpr const char* kNicknameKey = "UGFpbFNhbHQyMDI200AIqYwUSBaxyw5j/JYZPg==";
constexpr const char* kMilkaOtherSalt =
    "T3RoZXJTYWx0MTIzEP+iKqw6UkY=";  // "Milka", salt OtherSalt123

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrefsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(kTool)) << "build pailtap-tool first: " << kTool; }

  // Runs the tool with an argument vector (no shell) and a controlled environment.
  ToolRun Tool(std::vector<std::string> args, std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env = {"PAILTAP_DATA_DIR=" + (dir / "data").string(),
                                    std::string("PAILTAP_PREFS_PASSWORD=") + kPassword,
                                    std::string("PAILTAP_PREFS_SALT=") + kSalt,
                                    "PAILTAP_LOCALE=en-US", "PATH=/usr/bin:/bin"};
    for (const auto& extra : extraEnv) {  // an override replaces the default of the same name
      std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
      env.push_back(extra);
    }
    args.insert(args.begin(), kTool);
    fs::path out = dir / "stdout", err = dir / "stderr";
    pid_t child = fork();
    if (child == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv, envp;
      for (auto& a : args) argv.push_back(a.data());
      for (auto& v : env) envp.push_back(v.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(kTool.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      run.exitCode = WEXITSTATUS(status);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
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
  ASSERT_EQ(Tool({"prefs", "set-raw", kNicknameKey, kMilkaOtherSalt}).exitCode, 0);
  ASSERT_EQ(Tool({"prefs", "set-raw", "foreign", "plain text"}).exitCode, 0);
  EXPECT_EQ(Tool({"prefs", "get", "Nickname"}).out, "Milka\n");
  ToolRun dump = Tool({"prefs", "dump"});
  EXPECT_EQ(dump.exitCode, 0);
  EXPECT_EQ(dump.out, "Nickname\tMilka\nforeign\tplain text\n");
  EXPECT_NE(dump.err.find("warning: Decrypt Exception: "), std::string::npos);
}

TEST_F(PrefsCommandTest, DumpIsSortedAndEscapesSeparators) {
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
  ToolRun raw = Tool({"--data-dir", other.string(), "prefs", "dump", "--raw"});
  EXPECT_NE(raw.out.find(std::string("\t") + kMilkaOtherSalt + "\n"), std::string::npos) << raw.out;
}

TEST_F(PrefsCommandTest, UnusableDataFolderFailsClearly) {
  std::ofstream(dir / "blocker") << "x";
  ToolRun run = Tool({"--data-dir", (dir / "blocker" / "data").string(), "prefs", "set", "a", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot use the store"), std::string::npos) << run.err;
}

}  // namespace
