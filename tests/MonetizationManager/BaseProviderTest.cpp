// The provider's side of every request: instance keys, the hide forms, test devices and the
// choice of adapter by the configured network's name.
#include <gtest/gtest.h>

#include <map>

#include "RecordingApi.h"

namespace MonetizationManager::testing {
namespace {

// Builds an AppProvider from a configuration document and reads back, through the recording
// adapter, what the provider asked of it. The document has to be installed before the provider is
// constructed, because the adapter is chosen and built during construction. Requests then go in
// through Load, Hide and Show and come out as entries in the recorder's call list. The registry,
// the current configuration and the platform are shared by the whole process, so a test that
// registers extra adapters has to remove them itself.
class BaseProviderTest : public MonetizationTest {
 protected:
  // One Android placement per type, so a Load by type has a single candidate. The lower-case
  // 'bottom' is not read as Bottom and ends up as None, while the numbers '9' and '7' survive as
  // raw enum values.
  static std::string AllPlacements() {
    return "<AppID platform='Android'>ca</AppID>"
           "<Banner platform='Android' type='Banner' position='Bottom'>banner</Banner>"
           "<Banner platform='Android' type='Interstitial' position='bottom'>inter</Banner>"
           "<Banner platform='Android' type='Rewarded' position='9'>rewarded</Banner>"
           "<Banner platform='Android' type='7' position='Center'>odd</Banner>";
  }
};

TEST_F(BaseProviderTest, LoadBuildsTheInstanceKeyFromNameTypeAndPosition) {
  struct Case {
    Type type;
    const char* uniqueName;
    const char* key;
  };
  // The name comes from the caller and the position from the matching placement. An enum value
  // without a name is written as its number, so type 7 at Center under the name Odd gives
  // "_Odd_7_Center_".
  const Case cases[] = {
      {Type::Banner, "BannerPailtap", "_BannerPailtap_Banner_Bottom_"},
      {Type::Interstitial, "Between", "_Between_Interstitial_None_"},  // unreadable position
      {Type::Rewarded, "Bonus", "_Bonus_Rewarded_9_"},  // a position that names no enumerator
      {static_cast<Type>(7), "Odd", "_Odd_7_Center_"},
  };
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // One recorder serves all rows; without clearing, the count of one below would fail from the
    // second row on.
    api->calls.clear();
    provider.Load(c.type, Event::InGame, c.uniqueName, nullptr);
    ASSERT_EQ(api->calls.size(), 1u);
    EXPECT_EQ(api->calls[0].op, "Load");
    EXPECT_EQ(api->calls[0].arg, c.key);
  }
}

TEST_F(BaseProviderTest, LoadHandsTheHandlerToTheAdapter) {
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  Reports reports;
  provider.Load(Type::Banner, Event::InGame, "BannerPailtap", reports.Handler());
  // The recorder kept the handler it was given. Calling it here must reach reports, which the
  // handler holds by pointer, so reports has to stay alive and in place until then.
  ASSERT_TRUE(api->lastHandler);
  api->lastHandler(EventEnum::OnAdLoaded, "");
  ASSERT_EQ(reports.received.size(), 1u);
  EXPECT_EQ(reports.received[0].first, EventEnum::OnAdLoaded);
}

TEST_F(BaseProviderTest, HideAndShowBecomeOneAdapterCallEach) {
  struct Case {
    const char* name;
    std::function<void(IBaseProvider&)> call;
    ApiCall expected;
  };
  // Hide wraps its argument in underscores, giving a fragment of the instance key:
  // "_Interstitial_" occurs in "_Between_Interstitial_None_". Show passes its text on unchanged.
  const Case cases[] = {
      {"all", [](IBaseProvider& p) { p.Hide(); }, {"Hide", ""}},
      {"by type", [](IBaseProvider& p) { p.Hide(Type::Interstitial); }, {"Hide", "_Interstitial_"}},
      {"by odd type", [](IBaseProvider& p) { p.Hide(static_cast<Type>(7)); }, {"Hide", "_7_"}},
      {"by position",
       [](IBaseProvider& p) { p.Hide(Position::BottomLeft); },
       {"Hide", "_BottomLeft_"}},
      {"by position None", [](IBaseProvider& p) { p.Hide(Position::None); }, {"Hide", "_None_"}},
      {"by name", [](IBaseProvider& p) { p.Hide("BannerPailtap"); }, {"Hide", "_BannerPailtap_"}},
      {"show as given", [](IBaseProvider& p) { p.Show("Pailtap_Ban"); }, {"Show", "Pailtap_Ban"}},
  };
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api->calls.clear();
    c.call(provider);
    ASSERT_EQ(api->calls.size(), 1u);
    // The comparison covers the placement too, so a Hide or Show that carried one would fail.
    EXPECT_EQ(api->calls[0], c.expected);
  }
}

// The adapter is built last: it already sees the application id and an empty device list it may
// add to, and every later id follows its own.
TEST_F(BaseProviderTest, TestDevicesKeepOrderDuplicatesAndFilterTheMapByPlatform) {
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  // These are copies taken in the recorder's constructor before it adds its own device, which is
  // why the list is empty here and yet starts with kDevice below.
  EXPECT_EQ(api->appIdAtConstruction, "ca");
  EXPECT_TRUE(api->devicesAtConstruction.empty());

  provider.AddTestDevice("one");
  provider.AddTestDevice(std::vector<std::string>{"two", "one"});
  // A map iterates in key order, so a-android is added before z-android although it is written
  // last; ios is dropped because the platform is Android.
  provider.AddTestDevice(std::map<std::string, Platform>{
      {"z-android", Platform::Android}, {"ios", Platform::IOS}, {"a-android", Platform::Android}});
  EXPECT_EQ(provider.TestDevices(),
            (std::vector<std::string>{RecordingAdMobApi::kDevice, "one", "two", "one", "a-android",
                                      "z-android"}));

  // The map form follows the process-wide platform, not the one this provider was built for.
  Manager::SetPlatform(Platform::IOS);
  // In key order z-android follows ios, so if the filter let it through it would be the last entry
  // and the check on back() would fail.
  provider.AddTestDevice(
      std::map<std::string, Platform>{{"z-android", Platform::Android}, {"ios", Platform::IOS}});
  EXPECT_EQ(provider.TestDevices().back(), "ios");
}

// Registers recorders under several names and notes the order in which they are built. The
// factories capture this object, so it must be declared before any provider that may call them and
// must not be moved.
struct Registered {
  std::vector<std::string> constructed;
  void Add(const std::string& name) {
    ApiRegistry::Register(name, [this, name](IBaseProvider& provider) {
      constructed.push_back(name);
      auto api = std::make_unique<RecordingAdMobApi>(provider);
      // Added after construction, so the first entry in the call list tells which registration
      // produced the adapter.
      api->calls.push_back({"Made", name});
      return api;
    });
    names.push_back(name);
  }
  // The fixture's TearDown removes only its own name; these would otherwise stay registered for
  // later tests.
  ~Registered() {
    for (const auto& n : names) ApiRegistry::Unregister(n);
  }
  std::vector<std::string> names;
};

TEST_F(BaseProviderTest, EveryAdapterWhoseNameContainsTheNetworkIsBuiltAndTheLastStays) {
  // The fixture's recorder also has AdMob in its name and would be built as well, upsetting the
  // expected list.
  ApiRegistry::Unregister("RecordingAdMobApi");
  Registered registered;
  for (const char* name : {"AlphaAdMobApi", "OtherNetworkApi", "admobLower", "AdMobBeta"})
    registered.Add(name);
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  // The match is case-sensitive and may fall anywhere in the name, so admobLower is passed over.
  // The order is that of registration; sorted by name, AdMobBeta would come first.
  EXPECT_EQ(registered.constructed, (std::vector<std::string>{"AlphaAdMobApi", "AdMobBeta"}));
  RecordingAdMobApi* api = Recorder(provider);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->calls.front(), (ApiCall{"Made", "AdMobBeta"}));
}

// FBAudience names no adapter class: the provider has none, and every call does nothing.
TEST_F(BaseProviderTest, WithNoAdapterForTheNetworkEveryCallDoesNothing) {
  // The recorder is still registered here, so it is the network's name alone that leaves the
  // provider without an adapter.
  for (const char* network : {"FBAudience", "0"}) {
    SCOPED_TRACE(network);
    UseConfiguration(Document(true, AllPlacements(), network));
    AppProvider provider(Platform::Android);
    EXPECT_EQ(provider.ApiProvider(), nullptr);
    Reports reports;
    provider.Load(Type::Banner, Event::InGame, "BannerPailtap", reports.Handler());
    // No placement fits this request either, yet nothing is reported: the "Banner not found"
    // report is given only when there is an adapter.
    provider.Load(Type::Native, Event::AfterGameEnd, "Missing", reports.Handler());
    provider.Show("BannerPailtap");
    provider.Hide();
    provider.Hide(Type::Banner);
    provider.Hide(Position::Bottom);
    provider.Hide("BannerPailtap");
    EXPECT_TRUE(reports.received.empty());
    EXPECT_TRUE(provider.TestDevices().empty());
  }
}

TEST_F(BaseProviderTest, AdMobWithoutARegisteredAdapterAlsoLeavesNone) {
  // The document still names AdMob; with the registry emptied of matching names, the provider must
  // cope with finding nothing to build.
  ApiRegistry::Unregister("RecordingAdMobApi");
  UseConfiguration(Document(true, AllPlacements()));
  AppProvider provider(Platform::Android);
  EXPECT_EQ(provider.ApiProvider(), nullptr);
}

}  // namespace
}  // namespace MonetizationManager::testing
