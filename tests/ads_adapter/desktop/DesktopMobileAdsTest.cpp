// The desktop stand-in SDK run in the headless host: where its banner sits on each screen, when
// its answers arrive, what a failing unit and a rewarded ad report, how its ads are labelled,
// and what the scene dump says about them, also when driven through the AdMob adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "MonetizationManager/AppProvider.h"
#include "MonetizationManager/BaseApi.h"
#include "ScopedTestAds.h"
#include "ads_adapter/desktop/DesktopAd.h"
#include "ads_adapter/desktop/DesktopAdsSettings.h"
#include "ads_adapter/desktop/DesktopMobileAds.h"
#include "ads_adapter/desktop/SmartBanner.h"
#include "ads_adapter/desktop/TestAdView.h"
#include "engine/Current.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "support/HeadlessHarness.h"
#include "support/ScopedEnv.h"

namespace ads_adapter::desktop {
namespace {

using pailtap::test::HeadlessHarness;

constexpr const char* kStage = "TestAdsStage";
constexpr const char* kOtherStage = "TestAdsOtherStage";

// Each scene holds a single named object, so a test can switch from one to the other and see what
// outlives the load. The harness is given kStage as its start scene, so SetUp registers both
// before a test creates a harness.
void RegisterStages() {
  engine::Scenes::Register(kStage, [] { engine::SceneObject::Create("StageFloor"); });
  engine::Scenes::Register(kOtherStage, [] { engine::SceneObject::Create("OtherFloor"); });
}

// Hands the SDK a way to queue work on the engine's main thread. The frame and thread checks below
// rest on it, as an answer posted this way runs inside a frame and not inside the call that caused
// it.
MainThreadPoster EnginePoster() {
  return [](std::function<void()> work) { engine::PostToMainThread(std::move(work)); };
}

// Everything one ad object reported, with the frame and thread it arrived on.
struct Heard {
  struct Item {
    std::string what;
    std::int64_t frame;
    std::thread::id thread;
  };
  std::vector<Item> items;
  // Frame and thread are read here, at the moment the callback runs, so they describe the delivery
  // and not the request.
  void Add(std::string what) {
    items.push_back(
        {std::move(what), engine::FrameClock::FrameCount(), std::this_thread::get_id()});
  }
  // Drops frame and thread, leaving the order of events to be compared as one list. A doubled or
  // extra event then fails the test as surely as a missing one.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const Item& i : items) n.push_back(i.what);
    return n;
  }
};

// The callbacks hold `heard` by reference, so it must stay alive for as long as the ad can still
// report something.
void Listen(IAdMobAds& ad, Heard& heard) {
  ad.AddOnAdLoaded([&] { heard.Add("loaded"); });
  ad.AddOnAdFailedToLoad([&](const AdError& e) { heard.Add("failedToLoad:" + e.Message); });
  ad.AddOnAdOpening([&] { heard.Add("opening"); });
  ad.AddOnAdClosed([&] { heard.Add("closed"); });
  ad.AddOnAdLeavingApplication([&] { heard.Add("leaving"); });
  ad.AddOnAdFailedToShow([&](const AdError& e) { heard.Add("failedToShow:" + e.Message); });
  // The amount is scaled by ten and cut to an integer, which keeps one decimal place without
  // depending on how a floating-point number prints: 2.5 gems becomes "reward:gems:25".
  ad.AddOnUserEarnedReward([&](const Reward& r) {
    heard.Add("reward:" + r.Type + ":" + std::to_string(static_cast<int>(r.Amount * 10)));
  });
}

// The cast is unchecked, so this may be used only on ads made by DesktopMobileAds.
TestAdView* ViewOf(IAdMobAds& ad) { return static_cast<DesktopAd&>(ad).view(); }

// Collects texts depth first, a parent before its children. Nothing here asks whether an object is
// visible, so callers check IsOnScreen separately. `walk` captures itself by reference, which is
// why it is a named std::function and not a plain lambda.
std::vector<std::string> TextsUnder(engine::SceneObject* root) {
  std::vector<std::string> out;
  std::function<void(engine::Transform*)> walk = [&](engine::Transform* t) {
    if (auto* text = t->object()->GetComponent<engine::Text>()) out.push_back(text->text);
    for (engine::Transform* c : t->children()) walk(c);
  };
  walk(root->transform());
  return out;
}

class DesktopMobileAdsTest : public ::testing::Test {
 protected:
  // The settings are shared by the whole process. They are reset both before and after each test,
  // so a scripted failure, reward or delay cannot reach the next one.
  void SetUp() override {
    RegisterStages();
    DesktopAdsSettings::SetCurrent({});
  }
  void TearDown() override { DesktopAdsSettings::SetCurrent({}); }

  // An SDK initialized with an application id. Tests that need it uninitialized, or without an id,
  // build DesktopMobileAds themselves.
  std::unique_ptr<DesktopMobileAds> StartedSdk(
      const std::optional<std::string>& appId = "test-app") {
    auto sdk = std::make_unique<DesktopMobileAds>(EnginePoster());
    sdk->SetiOSAppPauseOnBackground(true);
    sdk->Initialize(appId);
    return sdk;
  }
};

// `rect` is in pixels with y counted up from the bottom edge: on a 960 px screen, y 885 with
// height 75 touches the top. In the table, positions 0, 2, 3 and -1 give the top, 1, 4 and 5 the
// bottom, and 6 the middle.
struct BannerCase {
  const char* what;
  int width, height;
  float dpi;
  std::int32_t position;
  int dp;
  engine::Rect rect;
};

TEST_F(DesktopMobileAdsTest, BannerSpansTheWidthAtItsPositionWithTheHeightTheScreenCallsFor) {
  // The screen height in dp is pixels * 160 / dpi: up to 400 dp gives a 32 dp banner, up to 720 dp
  // gives 50, and above that 90. The result goes back to pixels by dpi / 160, rounded to the
  // nearest. For 540x960 at 240 dpi: 640 dp tall, so 50 dp, so 75 px, and y is 960 - 75 = 885 at
  // the top. For the tablet, 90 dp * 264 / 160 = 148.5, so 149 px.
  const std::vector<BannerCase> cases = {
      // 960 px at 160 dpi is 960 dp tall: above 720 dp, so the tall band.
      {"window at 160 dpi", 540, 960, 160, 1, 90, {0, 0, 540, 90}},
      {"window at 240 dpi", 540, 960, 240, 0, 50, {0, 885, 540, 75}},
      {"1080x2340 phone, 891 dp", 1080, 2340, 420, 3, 90, {0, 2104, 1080, 236}},
      {"phone on its side, 411 dp", 2340, 1080, 420, 4, 50, {0, 0, 2340, 131}},
      {"short landscape, 320 dp", 800, 480, 240, 6, 32, {0, 216, 800, 48}},
      {"tablet, 1241 dp", 1536, 2048, 264, 5, 90, {0, 0, 1536, 149}},
      {"top-left sits as top", 540, 960, 240, 2, 50, {0, 885, 540, 75}},
      {"no position: the top", 540, 960, 240, -1, 50, {0, 885, 540, 75}},
      {"exactly 400 dp", 300, 400, 160, 1, 32, {0, 0, 300, 32}},
      {"401 dp", 300, 401, 160, 1, 50, {0, 0, 300, 50}},
      {"exactly 720 dp", 400, 720, 160, 1, 50, {0, 0, 400, 50}},
      {"721 dp", 400, 721, 160, 1, 90, {0, 0, 400, 90}},
  };
  for (const BannerCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SmartBanner::HeightDp(c.height, c.dpi), c.dp);
    // Screen size and dpi are fixed when the harness is built, so each case needs its own harness,
    // and its own SDK and ad within it.
    HeadlessHarness h({.scene = kStage, .width = c.width, .height = c.height, .dpi = c.dpi});
    ASSERT_TRUE(h.ok());
    h.RunUntil(1);
    auto sdk = StartedSdk();
    auto ad = sdk->CreateBannerView("unit-banner", AdSize::SmartBanner, c.position);
    ad->LoadAd({{"SIMULATOR"}});
    // Enough frames for the default answer to arrive, since a banner is not on screen before it
    // has loaded.
    h.RunFrames(4);
    TestAdView* view = ViewOf(*ad);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ScreenRect(), c.rect);
    // What is drawn and clicked is the same rectangle.
    engine::SceneObject* strip = view->object()->transform()->Find("Banner")->object();
    // The layout's answer is optional, so the expected rectangle is wrapped too: a strip without a
    // rectangle fails the comparison instead of being dereferenced.
    EXPECT_EQ(engine::UILayout::ScreenRect(strip->transform()), std::optional(c.rect));
  }
}

TEST_F(DesktopMobileAdsTest, AnswersArriveOnTheMainThreadTheSetNumberOfFramesAfterTheRequest) {
  DesktopAdsSettings settings;
  settings.answerFrames = 3;
  DesktopAdsSettings::SetCurrent(settings);
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(2);
  auto sdk = StartedSdk();
  auto banner = sdk->CreateBannerView("unit-banner", AdSize::SmartBanner, 1);
  auto inter = sdk->CreateInterstitialAd("unit-inter");
  Heard heardBanner, heardInter;
  Listen(*banner, heardBanner);
  Listen(*inter, heardInter);
  // Between runs, frame() is the number of the next frame to run. A request made now with
  // answerFrames 3 is therefore answered in the fourth frame from here: requested at 2, frames 2,
  // 3 and 4 pass, and "loaded" comes in frame 5.
  const std::int64_t requested = h.frame();
  banner->LoadAd({});
  inter->LoadAd({});
  // The refusal does not wait for the load's delay. It arrives one frame after the call, ahead of
  // "loaded", and leaves the pending load intact, as the later successful Show proves.
  inter->Show();  // too early: not loaded yet
  EXPECT_TRUE(heardBanner.items.empty()) << "nothing is called back from inside the request";
  EXPECT_TRUE(heardInter.items.empty());

  h.RunFrames(3);
  EXPECT_TRUE(heardBanner.items.empty()) << "three frames requested, only frames 0 to 2 ran";
  EXPECT_FALSE(ViewOf(*banner)->IsOnScreen()) << "a banner shows only once loaded";
  ASSERT_EQ(heardInter.Names(), std::vector<std::string>{"failedToShow:The ad is not ready"});
  EXPECT_EQ(heardInter.items[0].frame, requested + 1);

  h.RunFrames(1);
  ASSERT_EQ(heardBanner.Names(), std::vector<std::string>{"loaded"});
  EXPECT_EQ(heardBanner.items[0].frame, requested + 3);
  EXPECT_EQ(heardBanner.items[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(ViewOf(*banner)->IsOnScreen());
  EXPECT_FALSE(ViewOf(*inter)->IsOnScreen()) << "a full-screen ad waits for Show";

  // Show puts the overlay up inside the call, but "opening" is reported a frame later. With
  // `shown` at 6, running frame 6 adds nothing and frame 7 brings the event, hence the two
  // single-frame runs.
  const std::int64_t shown = h.frame();
  inter->Show();
  EXPECT_TRUE(ViewOf(*inter)->IsOnScreen()) << "the overlay is up at once";
  h.RunFrames(1);
  EXPECT_EQ(heardInter.Names().back(), "loaded") << "a call between frames belongs to the next";
  h.RunFrames(1);
  EXPECT_EQ(heardInter.Names().back(), "opening");
  EXPECT_EQ(heardInter.items.back().frame, shown + 1);
}

TEST_F(DesktopMobileAdsTest, AFailingUnitAndAnUnreadySdkReportTheirMessageAndShowNothing) {
  DesktopAdsSettings settings;
  // Maps an ad unit id to the message its load fails with. Units not listed here load normally, as
  // the "healthy unit" case checks.
  settings.failingUnits["unit-broken"] = "No fill for this unit";
  DesktopAdsSettings::SetCurrent(settings);
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  struct Case {
    const char* what;
    std::optional<std::string> appId;
    bool initialize;
    const char* unit;
    std::string expected;
  } cases[] = {
      {"scripted failure", "test-app", true, "unit-broken", "failedToLoad:No fill for this unit"},
      {"no application id", std::nullopt, true, "unit-ok", "failedToLoad:No application id"},
      {"never initialized", "test-app", false, "unit-ok",
       "failedToLoad:The ads SDK was not initialized"},
      {"healthy unit", "test-app", true, "unit-ok", "loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh SDK for each case, because whether it was initialized, and with which id, is what
    // the case varies.
    DesktopMobileAds sdk(EnginePoster());
    if (c.initialize) sdk.Initialize(c.appId);
    std::vector<std::unique_ptr<IAdMobAds>> ads;
    // One ad drawn as a strip and one full-screen ad, to show that both kinds report the same
    // message for the same cause.
    ads.push_back(sdk.CreateBannerView(c.unit, AdSize::SmartBanner, 1));
    ads.push_back(sdk.CreateRewardedAd(c.unit));
    for (auto& ad : ads) {
      Heard heard;
      Listen(*ad, heard);
      ad->LoadAd({});
      h.RunFrames(4);
      EXPECT_EQ(heard.Names(), std::vector<std::string>{c.expected});
      const bool banner = ViewOf(*ad)->kind() == TestAdKind::Banner;
      // Of the two, only a loaded banner appears by itself. The rewarded ad stays off screen even
      // after a successful load, as Show is not called here.
      EXPECT_EQ(ViewOf(*ad)->IsOnScreen(), banner && c.expected == "loaded");
      // Destroyed while `heard` still exists, since the ad's callbacks refer to it and it goes
      // away at the end of this loop pass.
      ad->Destroy();
    }
  }
}

TEST_F(DesktopMobileAdsTest, ClosingARewardedAdByScriptPaysTheRewardThenCloses) {
  DesktopAdsSettings settings;
  settings.reward = {"gems", 2.5};
  DesktopAdsSettings::SetCurrent(settings);
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  auto sdk = StartedSdk();
  auto rewarded = sdk->CreateRewardedAd("unit-rewarded");
  auto inter = sdk->CreateInterstitialAd("unit-inter");
  Heard heardRewarded, heardInter;
  Listen(*rewarded, heardRewarded);
  Listen(*inter, heardInter);
  rewarded->LoadAd({});
  inter->LoadAd({});
  h.RunUntil(5);
  rewarded->Show();
  // The number is the frame in which the press happens and the path names the button's object in
  // the scene. RunUntil(8) stops before frame 8 runs, so the overlay must still be up there; the
  // run to 12 covers the press and the events after it.
  h.Script("8 press TestRewarded/Overlay/CloseAdButton\n");
  h.RunUntil(8);
  EXPECT_TRUE(ViewOf(*rewarded)->IsOnScreen());
  h.RunUntil(12);
  // The reward has to come before "closed": a listener that drops the ad on closing would
  // otherwise miss it.
  EXPECT_EQ(heardRewarded.Names(),
            (std::vector<std::string>{"loaded", "opening", "reward:gems:25", "closed"}));
  EXPECT_FALSE(ViewOf(*rewarded)->IsOnScreen()) << "the overlay went with the close";

  // An interstitial pays nothing, and a shown ad cannot be shown again.
  inter->Show();
  h.Script("14 press TestInterstitial/Overlay/CloseAdButton\n");
  h.RunUntil(18);
  // By now the first showing has been closed by the press in frame 14. The second Show is refused
  // one frame later, in frame 19, so two frames are run.
  inter->Show();
  h.RunFrames(2);
  EXPECT_EQ(heardInter.Names(),
            (std::vector<std::string>{"loaded", "opening", "closed",
                                      "failedToShow:The ad has already been shown"}));
}

TEST_F(DesktopMobileAdsTest, FollowingABannerOpensItAndLeavesTheGame) {
  HeadlessHarness h({.scene = kStage, .dpi = 160});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  auto sdk = StartedSdk();
  auto banner = sdk->CreateBannerView("unit-banner", AdSize::SmartBanner, 1);
  Heard heard;
  Listen(*banner, heard);
  banner->LoadAd({});
  // The press lands on the visible strip, so it is placed at frame 6, well after the load
  // requested in frame 1 has been answered. No "closed" is expected, as a followed banner has no
  // overlay to close.
  h.Script("6 press TestBanner/Banner\n");
  h.RunUntil(10);
  EXPECT_EQ(heard.Names(), (std::vector<std::string>{"loaded", "opening", "leaving"}));
}

TEST_F(DesktopMobileAdsTest, EveryAdIsLabelledTestAdWithItsUnitId) {
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  auto sdk = StartedSdk();
  std::unique_ptr<IAdMobAds> ads[] = {
      sdk->CreateBannerView("unit/banner-1", AdSize::SmartBanner, 0),
      sdk->CreateInterstitialAd("unit/inter-2"), sdk->CreateRewardedAd("unit/rewarded-3")};
  for (auto& ad : ads) ad->LoadAd({});
  h.RunFrames(3);
  // Show is called on the banner too, though it is already visible after loading; the loop can
  // then treat the three kinds alike. No frame is run afterwards, because the overlays are up as
  // soon as Show returns.
  for (auto& ad : ads) ad->Show();
  for (auto& ad : ads) {
    TestAdView* view = ViewOf(*ad);
    SCOPED_TRACE(view->adUnitId());
    EXPECT_TRUE(view->IsOnScreen());
    const std::vector<std::string> texts = TextsUnder(view->object());
    // Each label must be the whole text of one Text component. A longer text that merely contains
    // "Test ad" or the unit id would not match.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Test ad"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), view->adUnitId()), texts.end());
  }
}

TEST_F(DesktopMobileAdsTest, DestroyedAdsGoFromTheSceneAndTheirLateAnswersAreDropped) {
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  auto sdk = StartedSdk();
  auto banner = sdk->CreateBannerView("unit-banner", AdSize::SmartBanner, 1);
  Heard heard;
  Listen(*banner, heard);
  banner->LoadAd({});
  // One frame is run so that the ad is destroyed between its request and its answer. The four
  // frames after Destroy give the pending answer time to arrive, so an empty list means it was
  // dropped and not just late.
  h.RunFrames(1);
  banner->Destroy();
  h.RunFrames(4);
  EXPECT_TRUE(heard.items.empty());
  EXPECT_EQ(HeadlessHarness::FindObject(h.Dump(), "TestBanner"), nullptr);
}

TEST_F(DesktopMobileAdsTest, TheDumpListsLiveAdsByTheAdaptersKeyAcrossSceneLoads) {
  // Declared first so that it is destroyed last: the SDK and the configuration stay in place until
  // the provider and the harness are gone.
  pailtap::test::ScopedTestAds ads({}, pailtap::test::DesktopAdsConfig("Bottom"));
  HeadlessHarness h({.scene = kStage, .dpi = 160});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  // The platform must match the platform='None' attributes in DesktopAdsConfig, where the
  // application id and the ad units are listed.
  MonetizationManager::AppProvider provider(
      BaseService::Configuration::MonetizationProvider::Platform::None);
  // Registered before the loads, so the id goes out with their requests. The dump shows it after
  // the "SIMULATOR" entry.
  provider.AddTestDevice("my-phone");
  provider.Load(BaseService::Configuration::Banner::BannerType::Banner,
                BaseService::Configuration::Banner::BannerEvent::InGame, "BannerPailtap", nullptr);
  provider.Load(BaseService::Configuration::Banner::BannerType::Interstitial,
                BaseService::Configuration::Banner::BannerEvent::InGame, "Break", nullptr);
  h.RunFrames(3);
  engine::Scenes::Load(kOtherStage);
  h.RunFrames(2);

  const nlohmann::json d = h.Dump();
  EXPECT_EQ(d["scene"], kOtherStage);
  const nlohmann::json* banner = HeadlessHarness::FindObject(d, "TestBanner");
  ASSERT_NE(banner, nullptr) << "kept across the scene load";
  const nlohmann::json* b = HeadlessHarness::FindComponent(*banner, "TestAdView");
  ASSERT_NE(b, nullptr);
  // The key joins the name given to Load, the ad type and the position, with an underscore around
  // each. The interstitial has no position in the configuration and its key below says Top.
  EXPECT_EQ((*b)["instanceKey"], "_BannerPailtap_Banner_Bottom_");
  EXPECT_EQ((*b)["kind"], "banner");
  EXPECT_EQ((*b)["position"], 1);
  EXPECT_EQ((*b)["adUnitId"], "test-banner");
  EXPECT_EQ((*b)["appId"], "test-app");
  EXPECT_EQ((*b)["onScreen"], true);
  // At 160 dpi one dp is one pixel, so the 90 dp banner is 90 px high, and y 0 puts it at the
  // bottom edge.
  EXPECT_EQ((*b)["rect"], nlohmann::json({{"x", 0}, {"y", 0}, {"width", 540}, {"height", 90}}));
  EXPECT_EQ((*b)["testDevices"], nlohmann::json::array({"SIMULATOR", "my-phone"}));

  const nlohmann::json* inter = HeadlessHarness::FindObject(d, "TestInterstitial");
  ASSERT_NE(inter, nullptr);
  const nlohmann::json* i = HeadlessHarness::FindComponent(*inter, "TestAdView");
  EXPECT_EQ((*i)["instanceKey"], "_Break_Interstitial_Top_");
  EXPECT_EQ((*i)["kind"], "interstitial");
  EXPECT_EQ((*i)["onScreen"], false) << "loaded, waiting for Show";
  EXPECT_EQ((*i)["rect"]["width"], 0);

  // Hiding by name takes the banner's object out of the scene altogether, not merely off the
  // screen, and must leave the other ad alone.
  provider.Hide(std::string("BannerPailtap"));
  h.RunFrames(1);
  EXPECT_EQ(HeadlessHarness::FindObject(h.Dump(), "TestBanner"), nullptr);
  EXPECT_NE(HeadlessHarness::FindObject(h.Dump(), "TestInterstitial"), nullptr);
}

TEST_F(DesktopMobileAdsTest, ARewardedAdThroughTheAdapterReportsItsRewardThenLeavesTheTable) {
  DesktopAdsSettings settings;
  settings.reward = {"coins", 10};
  pailtap::test::ScopedTestAds ads(settings, pailtap::test::DesktopAdsConfig());
  // Fixes the culture, because the expected report carries the reward's amount as text.
  BaseService::Utils::Culture::SetCurrent("C");
  HeadlessHarness h({.scene = kStage});
  ASSERT_TRUE(h.ok());
  h.RunUntil(1);
  MonetizationManager::AppProvider provider(
      BaseService::Configuration::MonetizationProvider::Platform::None);
  std::vector<std::pair<MonetizationManager::BaseApi::EventEnum, std::string>> reports;
  provider.Load(BaseService::Configuration::Banner::BannerType::Rewarded,
                BaseService::Configuration::Banner::BannerEvent::InGame, "Bonus",
                [&](MonetizationManager::BaseApi::EventEnum e, const std::string& msg) {
                  reports.emplace_back(e, msg);
                });
  h.RunFrames(3);
  provider.Show("Bonus");
  // The press is set relative to the current frame. Show is called before frame 4, "opened" comes
  // in frame 5 and the press in frame 6, so the ad has reported its opening before it is closed.
  // The six frames run next, 4 to 9, leave room for the reward and the close.
  h.Script(std::to_string(h.frame() + 2) + " press TestRewarded/Overlay/CloseAdButton\n");
  h.RunFrames(6);
  using E = MonetizationManager::BaseApi::EventEnum;
  // The reward travels in the message as type and amount joined by a colon; the other events carry
  // an empty message.
  EXPECT_EQ(reports, (std::vector<std::pair<E, std::string>>{{E::OnAdLoaded, ""},
                                                             {E::OnAdOpened, ""},
                                                             {E::OnEarnedReward, "coins:10"},
                                                             {E::OnAdClosed, ""}}));
  EXPECT_EQ(HeadlessHarness::FindObject(h.Dump(), "TestRewarded"), nullptr)
      << "closed: the adapter destroyed it";
}

TEST(DesktopAdsSettingsTest, EnvironmentScriptsFailuresRewardAndLatencyAndIgnoresNonsense) {
  {
    // Entries are separated by semicolons, and the first colon parts the unit from its message, so
    // the second colon in "Network error: timed out" stays in the text. "unit-b" has surrounding
    // spaces trimmed and, without a message, gets "No fill". ":orphan" names no unit and is
    // skipped.
    pailtap::test::ScopedEnv fail("PAILTAP_TEST_AD_FAIL",
                                  "unit-a:Network error: timed out; unit-b ; :orphan");
    pailtap::test::ScopedEnv reward("PAILTAP_TEST_AD_REWARD", "coins:10");
    pailtap::test::ScopedEnv frames("PAILTAP_TEST_AD_FRAMES", "5");
    const DesktopAdsSettings s = DesktopAdsSettings::FromEnvironment();
    EXPECT_EQ(s.failingUnits, (std::map<std::string, std::string>{
                                  {"unit-a", "Network error: timed out"}, {"unit-b", "No fill"}}));
    EXPECT_EQ(s.reward.Type, "coins");
    EXPECT_EQ(s.reward.Amount, 10);
    EXPECT_EQ(s.answerFrames, 5);
  }
  {
    // Here nullopt stands for a variable that is not set, which must give no failing units at all.
    pailtap::test::ScopedEnv fail("PAILTAP_TEST_AD_FAIL", std::nullopt);
    // An amount that is not a number leaves the reward's type and amount both at their defaults,
    // and a delay of 0 frames is likewise refused.
    pailtap::test::ScopedEnv reward("PAILTAP_TEST_AD_REWARD", "coins:ten");
    pailtap::test::ScopedEnv frames("PAILTAP_TEST_AD_FRAMES", "0");
    const DesktopAdsSettings s = DesktopAdsSettings::FromEnvironment();
    // Compared with a default-constructed object and not with literals, so the test still holds
    // when a default is changed.
    const DesktopAdsSettings defaults;
    EXPECT_TRUE(s.failingUnits.empty());
    EXPECT_EQ(s.reward.Type, defaults.reward.Type);
    EXPECT_EQ(s.reward.Amount, defaults.reward.Amount);
    EXPECT_EQ(s.answerFrames, defaults.answerFrames);
  }
}

}  // namespace
}  // namespace ads_adapter::desktop
