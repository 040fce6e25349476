// The JSON view of the model that `pailtap-tool config show` prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "BaseService/Configuration/Config.h"
#include "BaseService/Configuration/ConfigJson.h"

namespace BaseService::Configuration {
namespace {

// Ordered, so the member order of the output is checked too.
using json = nlohmann::ordered_json;

std::vector<std::string> Keys(const json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(ConfigJsonTest, ShowsEveryMemberWithItsJsonType) {
  const Config config(std::string_view(R"(<AppConfig>
      <GameInfo><Nickname>Cow &amp; Co</Nickname><GlobalSound>true</GlobalSound><HighScoresType>7</HighScoresType>
        <MaxHighScores>10</MaxHighScores></GameInfo>
      <AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo>
      <MonetizationProvider>
        <AppID platform="IOS">app-ios</AppID>
        <Banner platform="Android" type="Rewarded" position="42" event="bogus">unit-1</Banner>
      </MonetizationProvider>
      <Services>
        <s name="ProductResultService" url="https://scores.test/" user="game" password="hunter2-secret"/>
        <s name="ClientService" url="" password=""/>
        <s/>
      </Services>
    </AppConfig>)"));
  const json j = json::parse(ConfigJson(config));

  EXPECT_EQ(Keys(j), (std::vector<std::string>{"GameInfo", "AdsInfo", "MonetizationProvider",
                                               "WebServices"}));
  const json& game = j["GameInfo"];
  EXPECT_EQ(Keys(game),
            (std::vector<std::string>{"Pid", "GlobalSound", "Sound", "Music", "ResetSettings",
                                      "Nickname", "HighScoresType", "MaxHighScores", "ShowAds"}));
  EXPECT_TRUE(game["Pid"].is_null());
  EXPECT_EQ(game["Nickname"], "Cow & Co");
  EXPECT_EQ(game["GlobalSound"], true);
  EXPECT_EQ(game["Sound"], false);
  EXPECT_EQ(game["HighScoresType"], 7);  // names no enumerator: shown as the number
  EXPECT_TRUE(game["MaxHighScores"].is_number_integer());
  EXPECT_EQ(game["MaxHighScores"], 10);
  EXPECT_EQ(j["AdsInfo"], (json{{"AdProvider", "AdMob"}}));

  const json& monetization = j["MonetizationProvider"];
  EXPECT_EQ(Keys(monetization), (std::vector<std::string>{"AppID", "Banner"}));
  EXPECT_EQ(monetization["AppID"], json::parse(R"([{"Platform":"IOS","ID":"app-ios"}])"));
  EXPECT_EQ(monetization["Banner"],
            json::parse(
                R"([{"Platform":"Android","Type":"Rewarded","Position":42,"Event":"None",
                                             "BannerID":"unit-1"}])"));
  EXPECT_EQ(Keys(monetization["Banner"][0]),
            (std::vector<std::string>{"Platform", "Type", "Position", "Event", "BannerID"}));

  EXPECT_EQ(j["WebServices"]["Service"], json::parse(R"([
      {"Name":"ProductResultService","Url":"https://scores.test/","User":"game","Password":"********"},
      {"Name":"ClientService","Url":"","User":null,"Password":""},
      {"Name":"ClientService","Url":null,"User":null,"Password":null}])"));
  EXPECT_EQ(Keys(j["WebServices"]["Service"][0]),
            (std::vector<std::string>{"Name", "Url", "User", "Password"}));
}

TEST(ConfigJsonTest, NoPasswordTextLeaksIntoTheOutput) {
  Config config = Config::Defaults();
  for (const char* password : {"p", "hunter2-secret", "********x"}) {
    config.WebServices.Service.push_back(
        {WebServices::EnumServices::ClientService, "u", "user", password});
  }
  const std::string out = ConfigJson(config, -1);
  EXPECT_EQ(out.find("hunter2"), std::string::npos);
  EXPECT_EQ(out.find("\"p\""), std::string::npos);
  EXPECT_EQ(out.find("********x"), std::string::npos);
  const json parsed = json::parse(out);
  for (const json& service : parsed["WebServices"]["Service"])
    EXPECT_EQ(service["Password"], kMaskedPassword);
}

TEST(ConfigJsonTest, TheUserInfoOfAServiceUrlIsMasked) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://user:secret@scores.test/svc", "https://********@scores.test/svc"},
      {"https://token@scores.test:8443/svc?x=1", "https://********@scores.test:8443/svc?x=1"},
      {"https://us@er:p@ss@scores.test/", "https://********@scores.test/"},
      {"https://scores.test/path@with-at", "https://scores.test/path@with-at"},
      {"https://scores.test/?mail=a@b", "https://scores.test/?mail=a@b"},
      {"user:secret@scores.test/", "********@scores.test/"},
      {"https://scores.test/", "https://scores.test/"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) {
    SCOPED_TRACE(url);
    Config config = Config::Defaults();
    config.WebServices.Service.push_back({WebServices::EnumServices::ClientService, url, "u", ""});
    const std::string out = ConfigJson(config, -1);
    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(json::parse(out)["WebServices"]["Service"][0]["Url"], shown);
  }
}

TEST(ConfigJsonTest, DefaultsAndBytesThatAreNotUtf8StillGiveValidJson) {
  Config config = Config::Defaults();
  EXPECT_EQ(
      json::parse(ConfigJson(config)),
      json::parse(
          R"({"GameInfo":{"Pid":null,"GlobalSound":false,"Sound":false,"Music":false,"ResetSettings":false,
                          "Nickname":null,"HighScoresType":"Local","MaxHighScores":0,"ShowAds":false},
                          "AdsInfo":{"AdProvider":"FBAudience"},"MonetizationProvider":{"AppID":[],"Banner":[]},
                          "WebServices":{"Service":[]}})"));
  config.GameInfo.Pid = std::string("bad\xFF");
  EXPECT_NO_THROW(EXPECT_TRUE(json::parse(ConfigJson(config))["GameInfo"]["Pid"].is_string()));
}

}  // namespace
}  // namespace BaseService::Configuration
