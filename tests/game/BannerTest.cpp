// The in-game banner as the player meets it: the game's provider on the desktop, the test banner
// requested at the arrival of the glide into the game and hidden at the arrival back, never
// requested in the master edition; and pictures of the test ads over the farm.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MonetizationManager/AppProvider.h"
#include "MonetizationManager/Manager.h"
#include "ads_adapter/desktop/ScopedTestAds.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "support/HeadlessHarness.h"

using namespace game;  // the game components under test

namespace {

using pailtap::test::HeadlessHarness;
using Platform = BaseService::Configuration::MonetizationProvider::Platform;

GameManager* Manager(engine::Runtime& rt) {
  for (auto& o : rt.objects())
    if (auto* g = o->GetComponent<GameManager>()) return g;
  return nullptr;
}

// The banner's entry in the scene dump, or null when there is no test banner.
const nlohmann::json* BannerView(const nlohmann::json& dump) {
  const nlohmann::json* o = HeadlessHarness::FindObject(dump, "TestBanner");
  return o ? HeadlessHarness::FindComponent(*o, "TestAdView") : nullptr;
}

// Runs one frame at a time until `done`; false after `limit` frames.
template <class Pred>
bool RunUntil(HeadlessHarness& h, Pred done, int limit = 300) {
  for (int i = 0; i < limit; ++i) {
    h.RunFrames(1);
    if (done()) return true;
  }
  return false;
}

class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameScenes(); }
  void TearDown() override { engine::Device::ResetPlatform(); }
};

TEST_F(BannerTest, TheProviderIsBuiltAtStartForThePlatformTheGameRunsOn) {
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig());
  const struct {
    engine::PlatformKind running;
    Platform expected;
  } cases[] = {{engine::PlatformKind::Linux, Platform::None},
               {engine::PlatformKind::Windows, Platform::None},
               {engine::PlatformKind::IOS, Platform::IOS},
               {engine::PlatformKind::Android, Platform::Android}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.running));
    engine::Device::SetPlatform(c.running);
    HeadlessHarness h({.scene = "GameScene", .width = 270, .height = 480});
    ASSERT_TRUE(h.ok());
    GameManager* gm = Manager(h.runtime());
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->appProvider(), nullptr) << "made when the component starts, not before";
    h.RunUntil(1);
    ASSERT_NE(gm->appProvider(), nullptr);
    EXPECT_EQ(MonetizationManager::Manager::Platform(), c.expected);
    const auto& appId = gm->appProvider()->MonetizationManager()->AppId();
    EXPECT_EQ(appId == std::optional<std::string>("test-app"), c.expected == Platform::None);
  }
}

TEST_F(BannerTest, BannerComesWithTheArrivalAtTheCowAndGoesWithTheArrivalBack) {
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig("Bottom"));
  HeadlessHarness h({.scene = "GameScene", .width = 270, .height = 480, .dpi = 160});
  ASSERT_TRUE(h.ok());
  h.Script("5 click world 0 6\n");
  h.RunUntil(7);
  GameManager* gm = Manager(h.runtime());
  ASSERT_TRUE(gm->ZoomingToGame());

  // No request until the frame of the arrival; the request is there in that very frame.
  ASSERT_TRUE(RunUntil(h, [&] {
    if (gm->ZoomingToGame()) {
      EXPECT_EQ(BannerView(h.Dump()), nullptr) << "at frame " << h.frame();
      return false;
    }
    return true;
  }));
  nlohmann::json dump = h.Dump();
  const nlohmann::json* view = BannerView(dump);
  ASSERT_NE(view, nullptr) << "requested in the arrival frame";
  EXPECT_EQ((*view)["phase"], "loading");
  EXPECT_EQ((*view)["instanceKey"], "_BannerPailtap_Banner_Bottom_");

  h.RunFrames(3);
  dump = h.Dump();
  view = BannerView(dump);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ((*view)["onScreen"], true);
  EXPECT_EQ((*view)["adUnitId"], "test-banner");
  // 480 px at 160 dpi is 480 dp: the middle band, 50 dp, at the bottom.
  EXPECT_EQ((*view)["rect"], nlohmann::json({{"x", 0}, {"y", 0}, {"width", 270}, {"height", 50}}));

  // The back button stands above a bottom banner, so the player's press reaches it.
  h.Script(std::to_string(h.frame() + 1) + " press Canvas/ButtonBack\n");
  h.RunFrames(3);
  ASSERT_TRUE(gm->ZoomingToMain());
  h.RunFrames(1);
  EXPECT_NE(BannerView(h.Dump()), nullptr) << "still up while the camera glides back";
  ASSERT_TRUE(RunUntil(h, [&] { return !gm->GameIsPrepared(); }));
  EXPECT_EQ(BannerView(h.Dump()), nullptr) << "gone at the arrival back";
}

// While the bottom banner shows, no in-game control lies under it, on a small and a tall phone.
TEST_F(BannerTest, InGameControlsStandClearOfTheBottomBanner) {
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig("Bottom"));
  const struct {
    int width, height;
    float dpi;
  } screens[] = {{540, 960, 160}, {540, 960, 96}, {1080, 2340, 420}, {1536, 2048, 264}};
  for (const auto& sc : screens) {
    SCOPED_TRACE(std::to_string(sc.width) + "x" + std::to_string(sc.height) + " at " +
                 std::to_string(static_cast<int>(sc.dpi)) + " dpi");
    HeadlessHarness h(
        {.scene = "GameScene", .width = sc.width, .height = sc.height, .dpi = sc.dpi});
    ASSERT_TRUE(h.ok());
    GameManager* gm = Manager(h.runtime());
    h.Script("5 click world 0 6\n");
    h.RunUntil(7);
    ASSERT_TRUE(RunUntil(h, [&] { return !gm->ZoomingToGame(); }));
    h.RunFrames(4);
    const nlohmann::json dump = h.Dump();
    const nlohmann::json* view = BannerView(dump);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ((*view)["onScreen"], true);
    const double bannerTop =
        (*view)["rect"]["y"].get<double>() + (*view)["rect"]["height"].get<double>();
    for (const char* path : {"Canvas/ButtonBack", "Canvas/MilkText"}) {
      SCOPED_TRACE(path);
      const nlohmann::json* o = HeadlessHarness::FindObject(dump, path);
      ASSERT_NE(o, nullptr);
      ASSERT_TRUE(o->contains("screenRect"));
      EXPECT_GE((*o)["screenRect"]["y"].get<double>(), bannerTop);
    }
  }
}

TEST_F(BannerTest, MasterEditionNeverLoadsTheBannerButStillHidesIt) {
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig("Bottom"));
  HeadlessHarness h({.scene = "GameScene", .width = 270, .height = 480});
  ASSERT_TRUE(h.ok());
  GameManager* gm = Manager(h.runtime());
  gm->_IsMaster = true;
  h.Script("5 click world 0 6\n");
  h.RunUntil(7);
  ASSERT_TRUE(RunUntil(h, [&] { return !gm->ZoomingToGame(); }));
  h.RunFrames(5);
  EXPECT_EQ(BannerView(h.Dump()), nullptr) << "the master edition requests no banner";

  // A banner under the game's name that got up some other way still goes with the glide back.
  gm->appProvider()->Load(BaseService::Configuration::Banner::BannerType::Banner,
                          BaseService::Configuration::Banner::BannerEvent::InGame, "BannerPailtap",
                          nullptr);
  h.RunFrames(3);
  ASSERT_NE(BannerView(h.Dump()), nullptr);
  gm->OnButtonBackToMainScreen();
  ASSERT_TRUE(gm->ZoomingToMain());
  ASSERT_TRUE(RunUntil(h, [&] { return !gm->GameIsPrepared(); }));
  EXPECT_EQ(BannerView(h.Dump()), nullptr);
}

// Pictures to look at (written under the build's screenshot folder, "ads/"): the banner in the
// close-up on a small window and on a tall phone, and an interstitial over the farm.
TEST_F(BannerTest, ScreenshotsOfTheTestAdsOverTheGame) {
  const std::filesystem::path dir =
      std::filesystem::path(PAILTAP_TEST_BINARY_DIR) / "screenshots/ads";
  std::filesystem::create_directories(dir);
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig("Bottom"));
  const struct {
    const char* file;
    int width, height;
    float dpi;
  } screens[] = {{"banner-540x960.png", 540, 960, 160}, {"banner-1080x2340.png", 1080, 2340, 420}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.file);
    HeadlessHarness h({.scene = "GameScene", .width = s.width, .height = s.height, .dpi = s.dpi});
    ASSERT_TRUE(h.ok());
    h.Script("5 click world 0 6\n");
    h.RunUntil(7);
    GameManager* gm = Manager(h.runtime());
    ASSERT_TRUE(RunUntil(h, [&] { return !gm->ZoomingToGame(); }));
    h.RunFrames(4);
    const nlohmann::json dump = h.Dump();
    const nlohmann::json* view = BannerView(dump);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ((*view)["onScreen"], true);
    EXPECT_TRUE(h.SavePng((dir / s.file).string()));
  }

  HeadlessHarness h({.scene = "GameScene", .width = 540, .height = 960, .dpi = 160});
  ASSERT_TRUE(h.ok());
  h.RunUntil(2);
  MonetizationManager::AppProvider* provider = Manager(h.runtime())->appProvider();
  ASSERT_NE(provider, nullptr);
  provider->Load(BaseService::Configuration::Banner::BannerType::Interstitial,
                 BaseService::Configuration::Banner::BannerEvent::InGame, "Break", nullptr);
  h.RunFrames(4);
  provider->Show("Break");
  h.RunFrames(2);
  const nlohmann::json dump = h.Dump();
  const nlohmann::json* o = HeadlessHarness::FindObject(dump, "TestInterstitial");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ((*HeadlessHarness::FindComponent(*o, "TestAdView"))["onScreen"], true);
  EXPECT_TRUE(h.SavePng((dir / "interstitial-540x960.png").string()));
}

}  // namespace
