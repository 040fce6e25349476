// The two packaged configuration documents carry what the game needs from them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BaseService/Configuration/Config.h"
#include "BuildSettings.h"

namespace BaseService::Configuration {
namespace {

using Platform = MonetizationProvider::Platform;

// Reads the packaged XML documents from the asset directory, parses them with Config and checks
// the values the game relies on. ReadAsset supplies the raw text; the parameterised test inspects
// the parsed object once per document, and a last test compares the product ids of the two. A file
// that cannot be opened comes back as an empty string, which the parameterised test rules out
// before it parses anything.
std::string ReadAsset(const std::string& name) {
  const std::string path =
      pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir) + "/text/" +
      name + ".xml";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PackagedConfigTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PackagedConfigTest, HoldsTheGamesDefaultsPlacementsAndServices) {
  const std::string text = ReadAsset(GetParam());
  ASSERT_FALSE(text.empty()) << "missing asset " << GetParam();
  const Config config{std::string_view(text)};

  const GameInfo& game = config.GameInfo;
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(game.Pid.has_value());
  EXPECT_EQ(game.Pid->size(), 36u) << "a product id in GUID form";
  EXPECT_EQ(game.Nickname, "Milkmaid");
  EXPECT_TRUE(game.GlobalSound);
  EXPECT_FALSE(game.ResetSettings);
  EXPECT_EQ(game.MaxHighScores, 10);
  EXPECT_TRUE(game.ShowAds);
  EXPECT_EQ(config.AdsInfo.AdProvider, AdsInfo::TypeAds::AdMob);

  for (Platform platform : {Platform::Android, Platform::IOS, Platform::None}) {
    SCOPED_TRACE(ToString(platform));
    int ids = 0;
    for (const AppID& id : config.MonetizationProvider.AppID) {
      // An absent id and an empty one are both passed over, so each platform, None included, needs
      // exactly one filled entry; a duplicate fails just as a gap does.
      if (id.Platform == platform && id.ID && !id.ID->empty()) ++ids;
    }
    EXPECT_EQ(ids, 1);
    int banners = 0;
    for (const Banner& banner : config.MonetizationProvider.Banner) {
      // A banner counts only if all conditions hold together, including a Position that
      // EnumeratorName accepts, so one incomplete entry beside a complete one does not disturb the
      // count.
      if (banner.Platform == platform && banner.Type == Banner::BannerType::Banner &&
          banner.Event == Banner::BannerEvent::InGame && EnumeratorName(banner.Position) &&
          banner.BannerID && !banner.BannerID->empty()) {
        ++banners;
      }
    }
    EXPECT_EQ(banners, 1);
  }

  // No url, so the services fall back to their built-in endpoints with HTTP authentication on;
  // no credential lives in the document.
  for (auto name : {WebServices::EnumServices::ProductResultService,
                    WebServices::EnumServices::ClientService}) {
    SCOPED_TRACE(ToString(name));
    int found = 0;
    for (const Service& service : config.WebServices.Service) {
      if (service.Name != name) continue;
      ++found;
      // An absent value and an empty one pass alike.
      EXPECT_EQ(service.Url.value_or(""), "");
      EXPECT_EQ(service.User.value_or(""), "");
      EXPECT_EQ(service.Password.value_or(""), "");
    }
    EXPECT_EQ(found, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, PackagedConfigTest,
                         ::testing::Values("AppConfig", "AppConfigMaster"));

TEST(PackagedConfigEditionsTest, EditionsAreSeparateProducts) {
  const std::string normal = ReadAsset("AppConfig");
  const std::string master = ReadAsset("AppConfigMaster");
  // The ids are compared as optionals, so two documents without any id would count as equal and
  // fail here.
  EXPECT_NE(Config(std::string_view(normal)).GameInfo.Pid,
            Config(std::string_view(master)).GameInfo.Pid);
}

}  // namespace
}  // namespace BaseService::Configuration
