// `pailtap-tool config show`, run as the developer runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out;
};

const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

ToolRun Tool(const std::string& arguments) {
  ToolRun run;
  FILE* pipe = popen(("'" + kTool + "' " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ConfigCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kTool)) << "build pailtap-tool first: " << kTool;
  }
};

TEST_F(ConfigCommandTest, ShowWithoutFilePrintsThePackagedConfiguration) {
  const ToolRun run = Tool("config show");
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
  std::ofstream(path)
      << R"(<c><MonetizationProvider><Banner position="17">u</Banner></MonetizationProvider>
      <Services><s name="ClientService" url="https://clients.test/" user="dev" password="do-not-print"/></Services></c>)";
  const ToolRun run = Tool("config show '" + path.string() + "'");
  std::filesystem::remove(path);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.find("do-not-print"), std::string::npos);
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["MonetizationProvider"]["Banner"][0]["Position"], 17);
  EXPECT_EQ(j["WebServices"]["Service"][0]["Password"], "********");
  EXPECT_TRUE(j["GameInfo"]["Pid"].is_null());
}

TEST_F(ConfigCommandTest, ShowOfAnUnreadableFileFails) {
  const ToolRun run = Tool("config show /nonexistent/pailtap/AppConfig.xml");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
