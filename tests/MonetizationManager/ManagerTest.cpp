// The manager's choices from the configuration: the application id per platform and the usable
// placements, seen through the provider's Load.
#include <gtest/gtest.h>

#include "RecordingApi.h"

namespace MonetizationManager::testing {
namespace {

// Checks which application id and which placement are picked from a configuration document. The id
// cases ask a Manager directly; most others send a Load through an AppProvider and look at what
// reached the recording adapter or the caller's handler. Constructing a manager, alone or inside a
// provider, fixes its application id and sets the process-wide platform, while each Load reads the
// configuration current at that moment. The order of installing documents and constructing objects
// is therefore part of what several tests check.
struct AppIdCase {
  const char* name;
  const char* appIds;  // AppID elements
  Platform platform;
  // Holds no value when no entry fits the platform; an entry without text gives an empty string,
  // which is a different result.
  std::optional<std::string> expected;
};

class ManagerTest : public MonetizationTest {};

TEST_F(ManagerTest, AppIdIsTheFirstEntryForThePlatform) {
  // Entries for other platforms are passed over rather than used as a fallback: in the Windows row
  // the Android id comes first, but None still gets ca-win.
  const AppIdCase cases[] = {
      {"android id only, iOS provider", "<AppID platform='Android'>ca-android</AppID>",
       Platform::IOS, std::nullopt},
      {"android id only, Android provider", "<AppID platform='Android'>ca-android</AppID>",
       Platform::Android, "ca-android"},
      {"missing platform counts as None", "<AppID>ca-desk</AppID>", Platform::None, "ca-desk"},
      {"unreadable platform counts as None",
       "<AppID platform='Android'>ca-android</AppID><AppID platform='Windows'>ca-win</AppID>",
       Platform::None, "ca-win"},
      {"first of two for one platform",
       "<AppID platform='IOS'>ca-ios-1</AppID><AppID platform='IOS'>ca-ios-2</AppID>",
       Platform::IOS, "ca-ios-1"},
      {"empty text is an empty id", "<AppID platform='IOS'></AppID>", Platform::IOS, ""},
      {"no entries", "", Platform::Android, std::nullopt},
  };
  for (const AppIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseConfiguration(Document(true, c.appIds));
    Manager manager(c.platform);
    EXPECT_EQ(manager.AppId(), c.expected);
    // Constructing the manager also changes the process-wide platform, which later placement
    // lookups depend on.
    EXPECT_EQ(Manager::Platform(), c.platform);
  }
}

struct NotFoundCase {
  const char* name;
  bool showAds;
  // The children of the MonetizationProvider element, application ids and placements together.
  const char* monetization;
  Platform platform;
};

// In each case the game's banner request must reach no adapter and be reported as not found.
TEST_F(ManagerTest, LoadWithoutAUsablePlacementReportsBannerNotFound) {
  // Each row spoils a single condition and leaves the others met, so a failure points at one
  // check. A Banner element without type or event counts as a Banner for InGame, which is why the
  // rows leave these out unless they are the point. An empty application id blocks loading just as
  // a missing one does.
  const NotFoundCase cases[] = {
      {"ads switched off", false,
       "<AppID platform='Android'>ca</AppID><Banner platform='Android'>unit</Banner>",
       Platform::Android},
      {"id for Android only, provider for IOS", true,
       "<AppID platform='Android'>ca</AppID><Banner platform='Android'>unit</Banner>"
       "<Banner platform='IOS'>unit-ios</Banner>",
       Platform::IOS},
      {"empty application id", true,
       "<AppID platform='Android'></AppID><Banner platform='Android'>unit</Banner>",
       Platform::Android},
      {"placement for another event", true,
       "<AppID platform='Android'>ca</AppID>"
       "<Banner platform='Android' event='AfterGameEnd'>unit</Banner>",
       Platform::Android},
      {"placement of another type", true,
       "<AppID platform='Android'>ca</AppID>"
       "<Banner platform='Android' type='Interstitial'>unit</Banner>",
       Platform::Android},
      {"placement for another platform", true,
       "<AppID platform='Android'>ca</AppID><Banner platform='IOS'>unit</Banner>",
       Platform::Android},
  };
  for (const NotFoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseConfiguration(Document(c.showAds, c.monetization));
    AppProvider provider(c.platform);
    RecordingAdMobApi* api = Recorder(provider);
    // The adapter is chosen by network name alone, so it exists even with ads off or no id. The
    // empty call list below thus comes from the refused request, not from a missing adapter.
    ASSERT_NE(api, nullptr);
    Reports reports;
    provider.Load(Type::Banner, Event::InGame, "BannerPailtap", reports.Handler());
    EXPECT_TRUE(api->calls.empty());
    // Exactly one report: the handler must hear of the failure, and hear of it once.
    ASSERT_EQ(reports.received.size(), 1u);
    EXPECT_EQ(reports.received[0],
              std::make_pair(EventEnum::OnAdFailedToLoad, std::string("Banner not found")));
    // Without a handler the same request is silent and still loads nothing.
    provider.Load(Type::Banner, Event::InGame, "BannerPailtap", nullptr);
    EXPECT_TRUE(api->calls.empty());
  }
}

TEST_F(ManagerTest, TheFirstMatchingPlacementInDocumentOrderIsLoaded) {
  // The IOS entry stands first to show that the platform is filtered before order counts. Of the
  // two Android entries the earlier wins, and their different positions make the choice visible in
  // the key as well.
  UseConfiguration(Document(true,
                            "<AppID platform='Android'>ca</AppID>"
                            "<Banner platform='IOS' position='Top'>ios-unit</Banner>"
                            "<Banner platform='Android' position='Bottom'>first</Banner>"
                            "<Banner platform='Android' position='Top'>second</Banner>"));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  provider.Load(Type::Banner, Event::InGame, "BannerPailtap", nullptr);
  ASSERT_EQ(api->calls.size(), 1u);
  EXPECT_EQ(api->calls[0].arg, "_BannerPailtap_Banner_Bottom_");
  ASSERT_TRUE(api->calls[0].placement.has_value());
  // The adapter receives the chosen placement itself, so its unit id can be checked besides the
  // key.
  EXPECT_EQ(api->calls[0].placement->BannerID, "first");
}

// Placements and ShowAds are read on every Load; the application id only when the manager is made.
TEST_F(ManagerTest, EveryLoadReadsTheCurrentConfigurationButKeepsTheAppId) {
  const std::string placements = "<Banner platform='Android' position='Bottom'>unit</Banner>";
  UseConfiguration(Document(true, "<AppID platform='Android'>ca</AppID>" + placements));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);

  // Only ShowAds differs from the first document, so the refused Load can have no other cause.
  UseConfiguration(Document(false, "<AppID platform='Android'>ca</AppID>" + placements));
  provider.Load(Type::Banner, Event::InGame, "A", nullptr);
  EXPECT_TRUE(api->calls.empty()) << "ads were switched off after construction";

  UseConfiguration(Document(true, placements));  // no id any more: the kept one still counts
  provider.Load(Type::Banner, Event::InGame, "B", nullptr);
  // The count is one because request A never reached the adapter; the entry belongs to B.
  ASSERT_EQ(api->calls.size(), 1u);
  EXPECT_EQ(api->calls[0].arg, "_B_Banner_Bottom_");
  EXPECT_EQ(provider.MonetizationManager()->AppId(), "ca");
}

// The platform is process-wide: the newest manager decides which placements every provider sees.
TEST_F(ManagerTest, TheMostRecentManagersPlatformFiltersPlacementsForAllProviders) {
  UseConfiguration(Document(true,
                            "<AppID platform='Android'>ca</AppID><AppID platform='IOS'>ci</AppID>"
                            "<Banner platform='Android'>android-unit</Banner>"
                            "<Banner platform='IOS'>ios-unit</Banner>"));
  AppProvider android(Platform::Android);
  // Not used again: its construction alone moves the process-wide platform to IOS. The android
  // provider keeps its own id "ca", so its Load is still allowed.
  Manager later(Platform::IOS);
  RecordingAdMobApi* api = Recorder(android);
  ASSERT_NE(api, nullptr);
  android.Load(Type::Banner, Event::InGame, "X", nullptr);
  ASSERT_EQ(api->calls.size(), 1u);
  // The Android unit comes first in the document, so getting the IOS one shows that the platform
  // decided, not the order.
  EXPECT_EQ(api->calls[0].placement->BannerID, "ios-unit");
}

TEST_F(ManagerTest, WithoutAConfigurationAdsAreOffAndTheNetworkIsTheDefault) {
  UseConfiguration(Document(true, "<AppID platform='Android'>ca</AppID>"));
  Manager manager(Platform::Android);
  // Removes the configuration after the manager was made. The manager still holds its id, so the
  // answers below come from reading the configuration at the time of the call.
  Configuration::AppConfig::SetCurrentConfig(nullptr);
  EXPECT_FALSE(manager.ShowAds());
  // The removed document named AdMob, so FBAudience here is the default and not a value left over
  // from it.
  EXPECT_EQ(manager.MonetizationProvider(), Configuration::AdsInfo::TypeAds::FBAudience);
  EXPECT_FALSE(manager.GetBannerForEvent(Event::InGame, Type::Banner).has_value());
}

}  // namespace
}  // namespace MonetizationManager::testing
