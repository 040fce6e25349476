// `pailtap-tool config show`, run as the developer runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"

namespace {

// Starts the built tool through popen for each config show, takes its JSON from the pipe and its
// error text from a file, and checks both together with the exit status. Tool receives the
// arguments as one piece of shell text, so callers put single quotes around paths themselves. An
// exit code of -1 means that the tool could not be started or did not exit normally. A file that
// cannot be read or exceeds the limit gives 1, whereas a document that is read but rejected gives
// 0 and prints the defaults.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

ToolRun Tool(const std::string& arguments) {
  ToolRun run;
  // The process id keeps test programs running side by side apart; within one program the calls
  // follow each other and may share the name.
  const auto errFile = std::filesystem::temp_directory_path() /
                       ("pailtap-config-command-" + std::to_string(getpid()) + ".err");
  // popen captures standard output only. Errors go to a file so that a warning cannot end up
  // inside the JSON.
  FILE* pipe =
      popen(("'" + kTool + "' " + arguments + " 2>'" + errFile.string() + "'").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // The pipe is drained before pclose: a tool with more output than the pipe holds would otherwise
  // block or fail on writing.
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  // pclose waits for the end of the run, so the error file is complete only from here on.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  std::filesystem::remove(errFile);
  return run;
}

class ConfigCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a missing binary gives this message instead
    // of parse errors.
    ASSERT_TRUE(std::filesystem::exists(kTool)) << "build pailtap-tool first: " << kTool;
  }
};

TEST_F(ConfigCommandTest, ShowWithoutFilePrintsThePackagedConfiguration) {
  const ToolRun run = Tool("config show");
  // Asserted before parsing, because parse throws on text that is not JSON.
  ASSERT_EQ(run.exitCode, 0);
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["GameInfo"]["MaxHighScores"], 10);
  EXPECT_EQ(j["GameInfo"]["Nickname"], "Milkmaid");
  EXPECT_EQ(j["AdsInfo"]["AdProvider"], "AdMob");
  EXPECT_EQ(j["MonetizationProvider"]["Banner"].size(), 3u);
  EXPECT_EQ(j["WebServices"]["Service"].size(), 2u);
}

TEST_F(ConfigCommandTest, ShowFileMasksPasswordsAndShowsUnnamedValuesAsNumbers) {
  const auto path = std::filesystem::temp_directory_path() / "pailtap-config-command-test.xml";
  // 17 stands for a position without a name, so it has to appear as a plain number.
  std::ofstream(path)
      << R"(<c><MonetizationProvider><Banner position="17">u</Banner></MonetizationProvider>
      <Services><s name="ClientService" url="https://clients.test/" user="dev" password="do-not-print"/></Services></c>)";
  const ToolRun run = Tool("config show '" + path.string() + "'");
  // Removed before the first assertion that can leave the test, so a failure leaves no file
  // behind.
  std::filesystem::remove(path);
  ASSERT_EQ(run.exitCode, 0);
  // Searches the raw output, which covers every place where the password could appear, not just
  // its field.
  EXPECT_EQ(run.out.find("do-not-print"), std::string::npos);
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["MonetizationProvider"]["Banner"][0]["Position"], 17);
  // The mask has eight characters and the password twelve, so the mask does not give away the
  // length.
  EXPECT_EQ(j["WebServices"]["Service"][0]["Password"], "********");
  // j is const, and looking up an absent key in a const object is undefined; Pid must therefore be
  // printed as null, not left out.
  EXPECT_TRUE(j["GameInfo"]["Pid"].is_null());
}

TEST_F(ConfigCommandTest, ShowOfAnUnreadableFileFails) {
  const ToolRun run = Tool("config show /nonexistent/pailtap/AppConfig.xml");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
}

// Neither a device that never ends nor a huge file may take the memory: the read stops at the
// limit with a clear error, where it used to abort on an uncaught allocation failure.
TEST_F(ConfigCommandTest, ShowRefusesDocumentsLargerThanTheLimit) {
  // The device has no end and reports no useful size, so the limit has to act while reading.
  // 4194304 is 4 × 1024 × 1024.
  const ToolRun zero = Tool("config show /dev/zero");
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_NE(zero.err.find("larger than 4194304 bytes (PAILTAP_CONFIG_MAX_BYTES)"),
            std::string::npos)
      << zero.err;
  const auto path = std::filesystem::temp_directory_path() / "pailtap-config-command-big.xml";
  // 3 + 2000 + 4 = 2007 bytes: far below the default limit and above the 1000 set further down.
  std::ofstream(path) << "<c>" << std::string(2000, ' ') << "</c>";
  const ToolRun big = Tool("config show '" + path.string() + "'");
  EXPECT_EQ(big.exitCode, 0) << "under the default limit";
  {
    pailtap::test::ScopedEnv limit{"PAILTAP_CONFIG_MAX_BYTES", "1000"};
    const ToolRun limited = Tool("config show '" + path.string() + "'");
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.err.find("larger than 1000 bytes"), std::string::npos) << limited.err;
    EXPECT_EQ(limited.out, "");
  }
  std::filesystem::remove(path);
}

TEST_F(ConfigCommandTest, ShowOfARejectedDocumentSaysWhyTheDefaultsApply) {
  const auto path = std::filesystem::temp_directory_path() / "pailtap-config-command-bad.xml";
  // The first text lacks its closing tag; the second is well-formed but has loose text among the
  // services. The first also carries a Pid, so the null below shows that nothing is kept from a
  // rejected document.
  for (const auto& [text, why] : std::vector<std::pair<std::string, std::string>>{
           {"<c><GameInfo><Pid>p</Pid></GameInfo>", "not well-formed XML"},
           {"<c><Services>text<s name=\"ClientService\" url=\"https://x/\"/></Services></c>",
            "the Services section holds text"}}) {
    SCOPED_TRACE(text);
    std::ofstream(path) << text;
    const ToolRun run = Tool("config show '" + path.string() + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(run.out)["GameInfo"]["Pid"], nullptr);
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the game would use the defaults"), std::string::npos) << run.err;
  }
  // The first text again, now closed, which ties the messages above to the defect and not to the
  // content.
  std::ofstream(path) << "<c><GameInfo><Pid>p</Pid></GameInfo></c>";
  EXPECT_EQ(Tool("config show '" + path.string() + "'").err, "") << "a good document, no word";
  std::filesystem::remove(path);
}

}  // namespace
