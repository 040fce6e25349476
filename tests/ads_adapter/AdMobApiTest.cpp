// The AdMob adapter against the fake SDK: which ad objects it makes, what each request carries,
// how the ad events come back on the main queue, and when an ad leaves the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Culture.h"
#include "FakeAdNetwork.h"
#include "MonetizationManager/ApiRegistry.h"
#include "MonetizationManager/AppProvider.h"
#include "ads_adapter/AdMobApi.h"
#include "ads_adapter/MobileAdsSdk.h"

namespace ads_adapter::testing {
namespace {

namespace Configuration = BaseService::Configuration;
using MonetizationManager::AppProvider;
using MonetizationManager::Manager;
using EventEnum = MonetizationManager::BaseApi::EventEnum;
using Platform = Configuration::MonetizationProvider::Platform;
using Type = Configuration::Banner::BannerType;
using Position = Configuration::Banner::BannerPosition;
using Event = Configuration::Banner::BannerEvent;
using Report = std::pair<EventEnum, std::string>;

// The game's main-thread queue: work posted from any thread runs when the test drains it.
class MainQueue {
 public:
  // May be called from an SDK thread while the main thread drains or asks for the size, hence the
  // lock.
  void Post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(work));
  }
  // Swaps the items out under the lock and runs them after releasing it. A handler may load
  // another ad or post again while it runs; with the lock still held, Post would block on the same
  // non-recursive mutex. Work posted during a drain waits for the next one.
  void Drain() {
    std::vector<std::function<void()>> items;
    {
      std::lock_guard lock(m_mutex);
      items.swap(m_items);
    }
    for (auto& work : items) work();
  }
  size_t Size() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::function<void()>> m_items;
};

// The placements the tests rely on. The two Banner entries differ in event and position, so the
// event decides between banner-unit and banner-end. Entries without a position show up as Top in
// the table keys, for example "_Between_Interstitial_Top_". There is no AppID for iOS, which the
// construction test depends on.
constexpr const char* kPlacements =
    "<AppID platform='Android'>ca-app</AppID>"
    "<Banner platform='Android' type='Banner' position='Bottom'>banner-unit</Banner>"
    "<Banner platform='Android' type='Banner' position='TopRight' "
    "event='AfterGameEnd'>banner-end</Banner>"
    "<Banner platform='Android' type='Interstitial'>inter-unit</Banner>"
    "<Banner platform='Android' type='Rewarded'>reward-unit</Banner>"
    "<Banner platform='Android' type='7'>odd-unit</Banner>"
    "<Banner platform='Android' type='Native'>native-unit</Banner>";

class AdMobApiTest : public ::testing::Test {
 protected:
  // The order matters. Building the provider already creates the adapter and starts the SDK with
  // the configured app id, so the registration, the fake SDK and the configuration must all be in
  // place before the last line.
  void SetUp() override {
    AdMobApi::Register();
    MobileAdsSdk::Install(network.Factory(),
                          [this](std::function<void()> work) { queue.Post(std::move(work)); });
    Configuration::AppConfig::SetCurrentConfig(std::make_unique<const Configuration::Config>(
        std::string_view("<AppConfig><GameInfo><ShowAds>true</ShowAds></GameInfo><AdsInfo>"
                         "<AdProvider>AdMob</AdProvider></AdsInfo><MonetizationProvider>" +
                         std::string(kPlacements) + "</MonetizationProvider></AppConfig>")));
    provider = std::make_unique<AppProvider>(Platform::Android);
  }
  // The provider goes first, while the network and queue its ads use still exist, and the drain
  // then runs whatever was still queued. The rest undoes process-wide settings so that the next
  // test starts clean. A test may have dropped the provider itself; resetting an empty pointer
  // does nothing.
  void TearDown() override {
    provider.reset();
    queue.Drain();
    MobileAdsSdk::Uninstall();
    MonetizationManager::ApiRegistry::Unregister(AdMobApi::kClassName);
    Configuration::AppConfig::ResetForTesting();
    Manager::SetPlatform(Platform::None);
  }

  // Needs a live provider. The cast is to a reference, so an adapter of another class throws
  // std::bad_cast instead of yielding null.
  AdMobApi& Api() { return dynamic_cast<AdMobApi&>(*provider->ApiProvider()); }
  // One step of network time, then the main thread's turn.
  void Pump(int steps = 1) {
    // Stepping before draining means an answer due in one step is both posted and handled within a
    // single Pump. What a handler schedules during the drain waits for the next round.
    for (int i = 0; i < steps; ++i) {
      network.Step();
      queue.Drain();
    }
  }
  MonetizationManager::BaseProvider::Handler Recorder() {
    return [this](EventEnum e, const std::string& msg) { reports.emplace_back(e, msg); };
  }
  void Load(Type type, const std::string& name, Event event = Event::InGame) {
    provider->Load(type, event, name, Recorder());
  }
  // Serials start at 1 and the list at 0, so serial 1 is element 0. A serial that was never made
  // throws from at().
  std::shared_ptr<FakeAd> Ad(int serial) const { return network.Ads().at(serial - 1); }
  // Counts whole entries of the call record, so "destroy 1" does not also count "destroy 12". The
  // tests use it to see that an ad is destroyed once and not twice.
  int Destroys(int serial) const {
    auto calls = network.Calls();
    return static_cast<int>(
        std::count(calls.begin(), calls.end(), "destroy " + std::to_string(serial)));
  }

  FakeAdNetwork network;
  MainQueue queue;
  // Declared after the network and the queue, so it would also be destroyed before them; ad
  // objects still alive refer to the network in their destructors.
  std::unique_ptr<AppProvider> provider;
  std::vector<Report> reports;
};

TEST_F(AdMobApiTest, ConstructionInitializesTheSdkForTheAppIdAndAddsTheSimulator) {
  ASSERT_NE(dynamic_cast<AdMobApi*>(provider->ApiProvider()), nullptr);
  EXPECT_EQ(&Api().AdProvider(), provider.get());
  // Exactly one flag and one initialization: constructing the adapter starts the SDK once.
  EXPECT_EQ(network.PauseFlags(), std::vector<bool>{true});
  EXPECT_EQ(network.Initializations(), (std::vector<std::optional<std::string>>{"ca-app"}));
  EXPECT_EQ(provider->TestDevices(), std::vector<std::string>{"SIMULATOR"});

  // A platform without an id still starts the SDK, with no id.
  AppProvider ios(Platform::IOS);
  // The second provider shares the fake network, so its initialization is appended after "ca-app"
  // and back() picks it out.
  EXPECT_EQ(network.Initializations().back(), std::nullopt);
}

// Each case loads by type and event and then inspects the newest ad. The configured Bottom arrives
// at the SDK as 1 and TopRight as 3. The type given as the bare number 7 ends up as a rewarded ad.
// For kinds other than banners the fake itself fills in the smart size and position 0.
TEST_F(AdMobApiTest, EachPlacementTypeMakesItsKindOfAdObject) {
  struct Case {
    Type type;
    Event event;
    FakeAd::Kind kind;
    const char* unit;
    std::int32_t position;  // banner views only
  };
  const Case cases[] = {
      {Type::Banner, Event::InGame, FakeAd::Kind::BannerView, "banner-unit", 1},
      {Type::Banner, Event::AfterGameEnd, FakeAd::Kind::BannerView, "banner-end", 3},
      {Type::Interstitial, Event::InGame, FakeAd::Kind::Interstitial, "inter-unit", 0},
      {Type::Rewarded, Event::InGame, FakeAd::Kind::Rewarded, "reward-unit", 0},
      {static_cast<Type>(7), Event::InGame, FakeAd::Kind::Rewarded, "odd-unit", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    Load(c.type, c.unit, c.event);
    auto ad = network.Ads().back();
    EXPECT_EQ(ad->kind, c.kind);
    EXPECT_EQ(ad->adUnitId, c.unit);
    EXPECT_EQ(ad->size, AdSize::SmartBanner);
    EXPECT_EQ(ad->position, c.position);
    // The request goes out within Load, without any pumping, and just once.
    ASSERT_EQ(ad->requests.size(), 1u);
  }
  EXPECT_EQ(Api().InstanceKeys().size(), std::size(cases));
}

// The handler runs neither inside Load nor on the SDK's step, only when the main queue drains.
TEST_F(AdMobApiTest, EventsReachTheHandlerOnlyThroughTheMainQueue) {
  // With a latency of 2, a load made at time 0 is due at time 2. The Pump moves time to 1 and
  // delivers nothing; the bare Step moves it to 2 and puts one item in the queue, which only the
  // Drain turns into a report.
  network.SetLatency(2);
  Load(Type::Banner, "BannerPailtap");
  EXPECT_TRUE(reports.empty());
  Pump();
  EXPECT_TRUE(reports.empty()) << "answered before the network's latency";
  network.Step();
  EXPECT_TRUE(reports.empty()) << "delivered off the main queue";
  EXPECT_EQ(queue.Size(), 1u);
  queue.Drain();
  EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdLoaded, ""}}));
  EXPECT_EQ(Api().InstanceKeys(), std::vector<std::string>{"_BannerPailtap_Banner_Bottom_"});
}

TEST_F(AdMobApiTest, NativeIsRefusedAndLeavesTheTableAlone) {
  Load(Type::Native, "Native");
  // No Pump comes before this check: the refusal is reported from inside Load, unlike events that
  // come from the SDK.
  EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdFailedToLoad, "Native not supported"}}));
  EXPECT_TRUE(network.Ads().empty());

  // Not even an ad already under the same key is touched, and without a handler nothing is said.
  Load(Type::Banner, "BannerPailtap");
  // Built by hand so that the adapter can be called directly with the key of the banner already
  // loaded; going through the provider would produce a key naming Native.
  Configuration::Banner native;
  native.Type = Type::Native;
  reports.clear();
  Api().Load(native, "_BannerPailtap_Banner_Bottom_", nullptr);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(network.Ads().size(), 1u);
  EXPECT_FALSE(Ad(1)->destroyed);
  EXPECT_EQ(Api().InstanceKeys(), std::vector<std::string>{"_BannerPailtap_Banner_Bottom_"});
}

TEST_F(AdMobApiTest, LoadingTheSameKeyAgainDestroysTheFirstAdBeforeMakingTheSecond) {
  Load(Type::Banner, "BannerPailtap");
  Load(Type::Banner, "BannerPailtap");
  // Destroy must come before the second create, so that two ads for one key never exist side by
  // side. Both answers fall due in the same step, yet the detached first ad stays silent.
  EXPECT_EQ(network.Calls(),
            (std::vector<std::string>{"create 1", "load 1", "destroy 1", "create 2", "load 2"}));
  EXPECT_EQ(Api().InstanceKeys().size(), 1u);
  Pump();
  // The first ad's answer was on its way; only the second one's is heard.
  EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdLoaded, ""}}));
  EXPECT_FALSE(Ad(2)->destroyed);
}

TEST_F(AdMobApiTest, HideDestroysEveryAdWhoseKeyContainsTheFragment) {
  struct Case {
    const char* name;
    std::function<void(AppProvider&)> hide;
    std::vector<std::string> remaining;
  };
  const std::string banner = "_BannerPailtap_Banner_Bottom_";
  const std::string between = "_Between_Interstitial_Top_";
  const std::string named = "_Banner_Rewarded_Top_";  // a unique name that is also a type's name
  const Case cases[] = {
      {"all", [](AppProvider& p) { p.Hide(); }, {}},
      {"by name", [](AppProvider& p) { p.Hide("BannerPailtap"); }, {between, named}},
      {"by type", [](AppProvider& p) { p.Hide(Type::Banner); }, {between}},
      {"by position", [](AppProvider& p) { p.Hide(Position::Top); }, {banner}},
      {"never loaded", [](AppProvider& p) { p.Hide("Nothing"); }, {banner, between, named}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, so each case starts with an empty table.
    provider->Hide();
    // The network keeps records of destroyed ads, so the ads of this case begin at the current
    // count. In the first case that is 0; in the second it is 3.
    const size_t first = network.Ads().size();
    Load(Type::Banner, "BannerPailtap");
    Load(Type::Interstitial, "Between");
    Load(Type::Rewarded, "Banner");
    // Keys come back in load order, not alphabetically: sorting would put "_Banner_Rewarded_Top_"
    // before "_Between_Interstitial_Top_".
    ASSERT_EQ(Api().InstanceKeys(), (std::vector<std::string>{banner, between, named}));
    c.hide(*provider);
    EXPECT_EQ(Api().InstanceKeys(), c.remaining);
    auto ads = network.Ads();
    for (size_t i = first; i < ads.size(); ++i) {
      // Recovers the key from the order of the three loads above: offset 0 is the banner, 1 the
      // interstitial and 2 the rewarded ad. Changing that order means changing this line too.
      const std::string key = i == first ? banner : i == first + 1 ? between : named;
      const bool kept = std::count(c.remaining.begin(), c.remaining.end(), key) > 0;
      EXPECT_EQ(ads[i]->destroyed, !kept) << key;
    }
  }
}

TEST_F(AdMobApiTest, ShowWithAFragmentOfTwoKeysShowsOnlyTheFirst) {
  Load(Type::Interstitial, "Pailtap1");
  Load(Type::Interstitial, "Pailtap2");
  Pump();
  // "Pailtap" occurs in both keys, and the ad loaded first wins. The fake counts a show as soon as
  // it is asked for, so no Pump is needed before the checks.
  provider->Show("Pailtap");
  EXPECT_EQ(Ad(1)->shows, 1);
  EXPECT_EQ(Ad(2)->shows, 0);
  provider->Show("Elsewhere");
  // A fragment that matches no key shows nothing, so the total stays at 1.
  EXPECT_EQ(Ad(1)->shows + Ad(2)->shows, 1);
}

TEST_F(AdMobApiTest, AFailedLoadIsReportedAndThenTheAdIsGone) {
  network.FailLoadsOf("banner-unit", "No fill");
  // Runs once with a handler and once with none, because the removal after a failure must not
  // depend on somebody listening.
  for (bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler ? "with handler" : "without handler");
    reports.clear();
    std::vector<std::string> keysDuringReport;
    provider->Load(Type::Banner, Event::InGame, "BannerPailtap",
                   withHandler ? MonetizationManager::BaseProvider::Handler(
                                     [&](EventEnum e, const std::string& msg) {
                                       reports.emplace_back(e, msg);
                                       // Looks at the table from inside the handler to pin down
                                       // the order: the failing ad is still listed while its
                                       // failure is being reported.
                                       keysDuringReport = Api().InstanceKeys();
                                     })
                               : nullptr);
    // Serials count up from 1, so the number of ads made so far is the serial of the newest one.
    const int serial = static_cast<int>(network.Ads().size());
    Pump();
    if (withHandler) {
      EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdFailedToLoad, "No fill"}}));
      EXPECT_EQ(keysDuringReport, std::vector<std::string>{"_BannerPailtap_Banner_Bottom_"})
          << "the handler comes first, the removal after";
    }
    EXPECT_TRUE(Api().InstanceKeys().empty());
    provider->Hide("BannerPailtap");
    // The failure already destroyed the ad, so the later Hide finds nothing and the count stays at
    // one.
    EXPECT_EQ(Destroys(serial), 1);
  }
}

TEST_F(AdMobApiTest, ShownAdReportsOpeningLeavingClosingAndShowFailures) {
  Load(Type::Interstitial, "Between");
  Pump();
  provider->Show("Between");
  Pump();
  network.LeaveApplication(*Ad(1));
  Pump();
  // Checked before the close, since closing is the event that takes the ad out of the table.
  EXPECT_EQ(Api().InstanceKeys().size(), 1u) << "opening and leaving keep the ad";
  network.Close(*Ad(1));
  Pump();
  EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdLoaded, ""},
                                          {EventEnum::OnAdOpened, ""},
                                          {EventEnum::OnAdLeftApplication, ""},
                                          {EventEnum::OnAdClosed, ""}}));
  EXPECT_TRUE(Api().InstanceKeys().empty());
  EXPECT_TRUE(Ad(1)->destroyed);

  // A failed show passes on no text, and the ad goes.
  network.FailShowsOf("inter-unit", "Already showing");
  reports.clear();
  Load(Type::Interstitial, "Between");
  Pump();
  provider->Show("Between");
  Pump();
  EXPECT_EQ(reports,
            (std::vector<Report>{{EventEnum::OnAdLoaded, ""}, {EventEnum::OnAdFailedToShow, ""}}));
  EXPECT_TRUE(Api().InstanceKeys().empty());
}

TEST_F(AdMobApiTest, RewardIsReportedAsTypeAndAmountInTheDevicesNumberFormat) {
  struct Case {
    const char* culture;
    double amount;
    const char* expected;
  };
  const Case cases[] = {
      {"en-US", 10, "coins:10"},
      {"de-DE", 10, "coins:10"},
      {"en-US", 2.5, "coins:2.5"},
      {"de-DE", 2.5, "coins:2,5"},
  };
  // The culture is shared by the whole process, so it is remembered here and put back at the end;
  // an empty name is restored as "C".
  const std::string before = BaseService::Utils::Culture::CurrentName();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + c.expected);
    BaseService::Utils::Culture::SetCurrent(c.culture);
    // Must be set before Show, which is when the fake looks up the reward.
    network.RewardFor("reward-unit", {"coins", c.amount});
    reports.clear();
    Load(Type::Rewarded, "Bonus");
    Pump();
    provider->Show("Bonus");
    // Opening arrives one step after Show and the reward two steps after, so one Pump would miss
    // the reward. The amount 10 reads the same in both cultures, while 2.5 becomes "2.5" or "2,5".
    Pump(2);
    EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdLoaded, ""},
                                            {EventEnum::OnAdOpened, ""},
                                            {EventEnum::OnEarnedReward, c.expected}}));
  }
  BaseService::Utils::Culture::SetCurrent(before.empty() ? "C" : before);
}

TEST_F(AdMobApiTest, EveryRequestCarriesTheSimulatorAndTheIdsAddedBeforeIt) {
  Load(Type::Banner, "First");
  provider->AddTestDevice("phone-1");
  provider->AddTestDevice(std::vector<std::string>{"phone-2"});
  Load(Type::Banner, "Second");
  Load(Type::Banner, "First");  // a reload asks again, with today's list
  auto ads = network.Ads();
  ASSERT_EQ(ads.size(), 3u);
  // The first request was made before the phones were added and keeps its own list; adding a
  // device does not reach back into it.
  EXPECT_EQ(ads[0]->requests.at(0).TestDevices, std::vector<std::string>{"SIMULATOR"});
  const std::vector<std::string> later{"SIMULATOR", "phone-1", "phone-2"};
  EXPECT_EQ(ads[1]->requests.at(0).TestDevices, later);
  // The third ad is the reload of "First". It shows that a reload builds a new request instead of
  // repeating the one that carried just the simulator.
  EXPECT_EQ(ads[2]->requests.at(0).TestDevices, later);
}

// A handler that loads the next ad as soon as one closes (the usual interstitial pattern) keeps
// the new ad: the removal after the handler belongs to the closed ad only.
TEST_F(AdMobApiTest, AHandlerThatReloadsOnCloseKeepsTheNewAd) {
  // The handler captures itself by reference so that it can be passed to the next Load. The new ad
  // takes the same key as the closing one, so a removal that went by key alone would destroy the
  // ad just made.
  std::function<void(EventEnum, const std::string&)> reload = [&](EventEnum e, const std::string&) {
    if (e == EventEnum::OnAdClosed)
      provider->Load(Type::Interstitial, Event::InGame, "Next", reload);
  };
  provider->Load(Type::Interstitial, Event::InGame, "Next", reload);
  Pump();
  provider->Show("Next");
  Pump();
  network.Close(*Ad(1));
  // This Pump delivers the close, and the handler loads ad 2 during the drain. Its answer is due
  // one step later, which is why another Pump is needed before checking that it has loaded.
  Pump();
  ASSERT_EQ(network.Ads().size(), 2u);
  EXPECT_TRUE(Ad(1)->destroyed);
  EXPECT_FALSE(Ad(2)->destroyed);
  EXPECT_EQ(Api().InstanceKeys(), std::vector<std::string>{"_Next_Interstitial_Top_"});
  Pump();
  EXPECT_TRUE(Ad(2)->loaded);
}

TEST_F(AdMobApiTest, AnEventOnItsWayWhenTheAdIsHiddenIsDropped) {
  Load(Type::Banner, "BannerPailtap");
  network.Step();                   // the answer is posted...
  // Hiding has to silence work that is already in the queue, so a check made only when the SDK
  // raises the event would come too early.
  provider->Hide("BannerPailtap");  // ...and the game hides the banner in the same frame
  queue.Drain();
  EXPECT_TRUE(reports.empty());
}

// The game drops its provider when the scene goes; the ads it left must not stay on screen, and
// answers still queued must not reach the adapter that is gone.
TEST_F(AdMobApiTest, DroppingTheProviderDestroysItsAdsAndSilencesTheirEvents) {
  Load(Type::Banner, "BannerPailtap");
  Load(Type::Interstitial, "Between");
  // Puts both answers in the queue, so the drain below really has something to suppress.
  network.Step();
  provider.reset();
  EXPECT_TRUE(Ad(1)->destroyed);
  EXPECT_TRUE(Ad(2)->destroyed);
  queue.Drain();
  EXPECT_TRUE(reports.empty());
}

// The removal that follows a failure report must not touch an adapter the handler let go of.
TEST_F(AdMobApiTest, AHandlerMayDropTheWholeProviderWhileAFailureIsReported) {
  network.FailLoadsOf("banner-unit", "No fill");
  provider->Load(Type::Banner, Event::InGame, "BannerPailtap",
                 [&](EventEnum e, const std::string& msg) {
                   reports.emplace_back(e, msg);
                   // Destroys the adapter in the middle of its own event delivery. Pump continues
                   // to work because it uses just the network and the queue.
                   provider.reset();
                 });
  Pump();
  EXPECT_EQ(reports, (std::vector<Report>{{EventEnum::OnAdFailedToLoad, "No fill"}}));
  EXPECT_EQ(provider, nullptr);
  // The ad is destroyed with the provider, and the removal step after the handler must not do it a
  // second time.
  EXPECT_EQ(Destroys(1), 1);
}

// The SDK answers on a thread of its own; the handler still runs only on the main thread.
TEST_F(AdMobApiTest, AnswersRaisedOnAnSdkThreadAreHandledOnTheMainThread) {
  std::vector<std::thread::id> threads;
  // Three names give three keys, so no load replaces another and three answers are expected.
  for (const char* name : {"A", "B", "C"}) {
    provider->Load(Type::Banner, Event::InGame, name, [&](EventEnum, const std::string&) {
      threads.push_back(std::this_thread::get_id());
    });
  }
  std::thread sdk([this] { network.Step(); });
  // Joining before the checks makes the thread's posts visible here and proves that none of the
  // handlers ran during the step.
  sdk.join();
  EXPECT_TRUE(threads.empty());
  queue.Drain();
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

}  // namespace
}  // namespace ads_adapter::testing
