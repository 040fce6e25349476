// The game program's start-up as the player gets it: the desktop test-ads SDK is installed, so
// the packaged in-game placement shows a test banner in the close-up, and the environment can
// script that placement to fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

const std::string kGame = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";

// Whether the dumped camera stands at the close-up of the cow.
bool InTheCloseUp(const std::filesystem::path& dumpFile) {
  std::ifstream in(dumpFile);
  if (!in) return false;
  const nlohmann::json camera = nlohmann::json::parse(in)["camera"];
  return camera.is_object() && std::abs(camera["position"][0].get<double>() - 0.52) < 1e-3 &&
         std::abs(camera["position"][1].get<double>() + 5.39) < 1e-3;
}

// The TestAdView entry of the test banner in a dump file, or null JSON when there is none.
nlohmann::json BannerIn(const std::filesystem::path& dumpFile) {
  std::ifstream in(dumpFile);
  if (!in) return nullptr;
  const nlohmann::json dump = nlohmann::json::parse(in);
  for (const auto& o : dump["objects"])
    if (o["path"] == "TestBanner")
      for (const auto& c : o["components"])
        if (c["type"] == "TestAdView") return c;
  return nullptr;
}

// Runs a headless round start (the start tap, then the glide in) and dumps the scene at its end.
int PlayIntoTheGame(const pailtap::test::TempDir& dir, const std::string& environment) {
  const auto script = dir / "start.txt";
  std::ofstream(script) << "5 click world 0 6\n";
  const std::string command =
      environment + " '" + kGame + "' --headless --scene GameScene --frames 100 --input '" +
      script.string() + "' --data-dir '" + (dir / "data").string() + "' --dump-scene 99:'" +
      (dir / "scene.json").string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PailtapAppTest, TheCloseUpShowsTheTestBannerUnlessItsUnitIsScriptedToFail) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << "build pailtap first: " << kGame;
  pailtap::test::TempDir shown("app-banner");
  ASSERT_EQ(PlayIntoTheGame(shown, "env -u PAILTAP_TEST_AD_FAIL"), 0);
  ASSERT_TRUE(InTheCloseUp(shown / "scene.json"));
  const nlohmann::json banner = BannerIn(shown / "scene.json");
  ASSERT_TRUE(banner.is_object()) << "the packaged placement gives a test banner";
  EXPECT_EQ(banner["instanceKey"], "_BannerPailtap_Banner_Bottom_");
  EXPECT_EQ(banner["onScreen"], true);
  const std::string unit = banner["adUnitId"];

  pailtap::test::TempDir failed("app-banner-fail");
  ASSERT_EQ(PlayIntoTheGame(failed, "PAILTAP_TEST_AD_FAIL='" + unit + ":No fill'"), 0);
  ASSERT_TRUE(InTheCloseUp(failed / "scene.json"));
  EXPECT_TRUE(BannerIn(failed / "scene.json").is_null()) << "a failed load leaves no ad behind";
}

}  // namespace
