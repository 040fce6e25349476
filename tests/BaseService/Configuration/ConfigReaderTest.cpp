// The configuration reader's values and fallbacks, section by section, as tables of documents.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "BaseService/Configuration/Config.h"

namespace BaseService::Configuration {
namespace {

using Platform = MonetizationProvider::Platform;
using Type = Banner::BannerType;
using Position = Banner::BannerPosition;
using Event = Banner::BannerEvent;
using Services = WebServices::EnumServices;

Config Read(const std::string& xml) { return Config(std::string_view(xml)); }

Config ReadGameInfo(const std::string& children) {
  return Read("<AppConfig><GameInfo>" + children + "</GameInfo></AppConfig>");
}

TEST(ConfigReaderTest, RootOnlyDocumentGivesTheEmptyDefaults) {
  const Config config = Read("<Anything/>");
  EXPECT_EQ(config, Config::Defaults());
  EXPECT_FALSE(config.GameInfo.Pid.has_value());
  EXPECT_FALSE(config.GameInfo.Nickname.has_value());
  EXPECT_EQ(config.GameInfo.MaxHighScores, 0);
  EXPECT_EQ(config.GameInfo.HighScoresType, GameInfo::TypeHighScore::Local);
  EXPECT_FALSE(config.GameInfo.GlobalSound || config.GameInfo.Sound || config.GameInfo.Music ||
               config.GameInfo.ResetSettings || config.GameInfo.ShowAds);
  EXPECT_EQ(config.AdsInfo.AdProvider, AdsInfo::TypeAds::FBAudience);
  EXPECT_TRUE(config.MonetizationProvider.AppID.empty());
  EXPECT_TRUE(config.MonetizationProvider.Banner.empty());
  EXPECT_TRUE(config.WebServices.Service.empty());
}

// Each of the five flags reads the same way; the others must stay false.
TEST(ConfigReaderTest, BooleansAcceptOnlyTrueOrFalseInAnyCase) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{"true", true},   {"  TRUE \n", true}, {"tRuE", true},
                        {"false", false}, {"False", false},    {"1", false},
                        {"0", false},     {"yes", false},      {"", false},
                        {"tru e", false}, {"true!", false},    {"\ttrue\t", true}};
  bool GameInfo::*const flags[] = {&GameInfo::GlobalSound, &GameInfo::Sound, &GameInfo::Music,
                                   &GameInfo::ResetSettings, &GameInfo::ShowAds};
  const char* const names[] = {"GlobalSound", "Sound", "Music", "ResetSettings", "ShowAds"};
  for (int f = 0; f < 5; ++f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(names[f]) + " = '" + c.text + "'");
      const Config config =
          ReadGameInfo(std::string("<") + names[f] + ">" + c.text + "</" + names[f] + ">");
      for (int other = 0; other < 5; ++other) {
        EXPECT_EQ(config.GameInfo.*flags[other], other == f && c.expected) << names[other];
      }
    }
  }
}

TEST(ConfigReaderTest, MaxHighScoresIsZeroWhenMissingAndFiveWhenUnreadable) {
  struct Case {
    const char* children;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"<MaxHighScores>10</MaxHighScores>", 10},
      {"<MaxHighScores> -7 </MaxHighScores>", -7},
      {"<MaxHighScores>+3</MaxHighScores>", 3},
      {"<MaxHighScores>007</MaxHighScores>", 7},
      {"<MaxHighScores>2147483647</MaxHighScores>", std::numeric_limits<std::int32_t>::max()},
      {"<MaxHighScores>-2147483648</MaxHighScores>", std::numeric_limits<std::int32_t>::min()},
      {"<MaxHighScores>2147483648</MaxHighScores>", 5},
      {"<MaxHighScores>-2147483649</MaxHighScores>", 5},
      {"<MaxHighScores>99999999999999999999999</MaxHighScores>", 5},
      {"<MaxHighScores>ten</MaxHighScores>", 5},
      {"<MaxHighScores></MaxHighScores>", 5},
      {"<MaxHighScores/>", 5},
      {"<MaxHighScores>1.5</MaxHighScores>", 5},
      {"<MaxHighScores>0x10</MaxHighScores>", 5},
      {"<MaxHighScores>1 0</MaxHighScores>", 5},
      {"<MaxHighScores>- 1</MaxHighScores>", 5},
      {"<MaxHighScores>+</MaxHighScores>", 5},
      {"<MaxHighScores>\xD9\xA3</MaxHighScores>",
       5},                                      // an Arabic-Indic digit is no decimal digit here
      {"<maxhighscores>3</maxhighscores>", 0},  // names compare case-sensitively
      {"<MaxHighScores>3</MaxHighScores><MaxHighScores>4</MaxHighScores>", 4},
      {"<MaxHighScores>3</MaxHighScores><MaxHighScores>x</MaxHighScores>", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    EXPECT_EQ(ReadGameInfo(c.children).GameInfo.MaxHighScores, c.expected);
  }
}

TEST(ConfigReaderTest, HighScoresTypeTakesExactNamesOrNumbersElseLocal) {
  struct Case {
    const char* children;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"<HighScoresType>Remote</HighScoresType>", 1},
      {"<HighScoresType> Remote\n</HighScoresType>", 1},
      {"<HighScoresType>remote</HighScoresType>", 0},
      {"<HighScoresType>REMOTE</HighScoresType>", 0},
      {"<HighScoresType>1</HighScoresType>", 1},
      {"<HighScoresType>7</HighScoresType>", 7},  // a number naming no enumerator is kept
      {"<HighScoresType>-3</HighScoresType>", -3},
      {"<HighScoresType>Local</HighScoresType>", 0},
      {"<HighScoresType>Remote,Local</HighScoresType>", 0},
      {"<HighScoresType>Remote</HighScoresType><HighScoresType>Local</HighScoresType>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    EXPECT_EQ(static_cast<std::int32_t>(ReadGameInfo(c.children).GameInfo.HighScoresType),
              c.expected);
  }
}

// Strings are the element's whole text as written: no trimming, descendants' text joined,
// CDATA included, comments left out, whitespace-only text not kept.
TEST(ConfigReaderTest, StringSettingsAreTheElementTextVerbatim) {
  struct Case {
    const char* children;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"<Pid/>", ""},
      {"<Pid></Pid>", ""},
      {"<Pid>   </Pid>", ""},
      {"<Pid>  a b  </Pid>", "  a b  "},
      {"<Pid>a&amp;b&lt;&#x41;&#66;</Pid>", "a&b<AB"},
      {"<Pid><![CDATA[x<y]]></Pid>", "x<y"},
      {"<Pid>ab<!--c-->cd</Pid>", "abcd"},
      {"<Pid>a<b>c<i>d</i></b>e</Pid>", "acde"},
      {"<Pid>a\r\nb</Pid>", "a\nb"},
      {"<Pid>M\xC3\xBCller \xF0\x9F\x90\x84</Pid>", "M\xC3\xBCller \xF0\x9F\x90\x84"},
      {"<Pid>one</Pid><Pid>two</Pid>", "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    EXPECT_EQ(ReadGameInfo(c.children).GameInfo.Pid, c.expected);
    std::string nick = c.children;
    for (std::size_t at; (at = nick.find("Pid")) != std::string::npos;)
      nick.replace(at, 3, "Nickname");
    EXPECT_EQ(ReadGameInfo(nick).GameInfo.Nickname, c.expected);
  }
}

TEST(ConfigReaderTest, GameInfoIgnoresUnknownChildrenAndNonElementNodes) {
  const Config config = ReadGameInfo(
      "loose text<?pi data?><![CDATA[cdata]]><!-- note --><Unknown>9</Unknown><Pid>p</Pid>"
      "<MaxHighScores>8</MaxHighScores>");
  EXPECT_EQ(config.GameInfo.Pid, "p");
  EXPECT_EQ(config.GameInfo.MaxHighScores, 8);
}

TEST(ConfigReaderTest, AdProviderIsFBAudienceWhenMissingAndAdMobWhenUnreadable) {
  struct Case {
    const char* sections;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"<AdsInfo/>", 0},
      {"<AdsInfo><Other>AdMob</Other></AdsInfo>", 0},
      {"<AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo>", 1},
      {"<AdsInfo><AdProvider> FBAudience </AdProvider></AdsInfo>", 0},
      {"<AdsInfo><AdProvider>fbaudience</AdProvider></AdsInfo>", 1},
      {"<AdsInfo><AdProvider></AdProvider></AdsInfo>", 1},
      {"<AdsInfo><AdProvider>5</AdProvider></AdsInfo>", 5},
      {"<AdsInfo><AdProvider>AdMob</AdProvider><AdProvider>FBAudience</AdProvider></AdsInfo>", 0},
      {"<AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo><AdsInfo><AdProvider>0</AdProvider></"
       "AdsInfo>",
       0},
      {"<adsinfo><AdProvider>AdMob</AdProvider></adsinfo>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections);
    const Config config = Read(std::string("<AppConfig>") + c.sections + "</AppConfig>");
    EXPECT_EQ(static_cast<std::int32_t>(config.AdsInfo.AdProvider), c.expected);
  }
}

struct BannerCase {
  const char* attributes;
  std::int32_t platform, type, position, event;
};

// Missing attributes give the zero values; unreadable ones give Android / Banner / None / None.
TEST(ConfigReaderTest, BannerAttributesFallBackDifferentlyWhenMissingOrUnreadable) {
  const BannerCase cases[] = {
      {"", 0, 0, 0, 0},
      {R"(platform="Android" type="Interstitial" position="BottomRight" event="AfterGameEnd")", 2,
       1, 5, 1},
      {R"(platform="IOS" type="Rewarded" position="Center" event="InGame")", 1, 2, 6, 0},
      {R"(platform="None" type="Native" position="TopLeft")", 0, 3, 2, 0},
      {R"(platform="bogus")", 2, 0, 0, 0},
      {R"(platform="ios")", 2, 0, 0, 0},
      {R"(platform="")", 2, 0, 0, 0},
      {R"(platform="1")", 1, 0, 0, 0},
      {R"(type="native")", 0, 0, 0, 0},
      {R"(type="9")", 0, 9, 0, 0},
      {R"(position="bottom")", 0, 0, -1, 0},
      {R"(position="1")", 0, 0, 1, 0},
      {R"(position=" Top ")", 0, 0, 0, 0},
      {R"(position="")", 0, 0, -1, 0},
      {R"(position="None")", 0, 0, -1, 0},
      {R"(position="42")", 0, 0, 42, 0},
      {R"(event="ingame")", 0, 0, 0, -1},
      {R"(event="1")", 0, 0, 0, 1},
      {R"(event="None")", 0, 0, 0, -1},
      {R"(Platform="IOS" POSITION="Bottom" size="large")", 0, 0, 0,
       0},  // attribute names are case-sensitive
  };
  for (const BannerCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    const Config config = Read(std::string("<AppConfig><MonetizationProvider><Banner ") +
                               c.attributes + ">unit</Banner></MonetizationProvider></AppConfig>");
    ASSERT_EQ(config.MonetizationProvider.Banner.size(), 1u);
    const Banner& banner = config.MonetizationProvider.Banner[0];
    EXPECT_EQ(static_cast<std::int32_t>(banner.Platform), c.platform);
    EXPECT_EQ(static_cast<std::int32_t>(banner.Type), c.type);
    EXPECT_EQ(static_cast<std::int32_t>(banner.Position), c.position);
    EXPECT_EQ(static_cast<std::int32_t>(banner.Event), c.event);
    EXPECT_EQ(banner.BannerID, "unit");
  }
}

TEST(ConfigReaderTest, AppIdPlatformIsNoneWhenMissingOrUnreadable) {
  struct Case {
    const char* attributes;
    std::int32_t platform;
  };
  const Case cases[] = {{"", 0},
                        {R"(platform="IOS")", 1},
                        {R"(platform="Android")", 2},
                        {R"(platform="bogus")", 0},
                        {R"(platform="android")", 0},
                        {R"(platform="2")", 2},
                        {R"(platform="12")", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const Config config =
        Read(std::string("<AppConfig><MonetizationProvider><AppID ") + c.attributes +
             "> app~1 </AppID></MonetizationProvider></AppConfig>");
    ASSERT_EQ(config.MonetizationProvider.AppID.size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(config.MonetizationProvider.AppID[0].Platform), c.platform);
    EXPECT_EQ(config.MonetizationProvider.AppID[0].ID, " app~1 ");
  }
}

TEST(ConfigReaderTest, EveryAppIdAndBannerAppendsInDocumentOrderAcrossSections) {
  const Config config = Read(R"(<AppConfig>
      <MonetizationProvider>
        <AppID platform="Android">a1</AppID>
        <Interstitial platform="IOS">ignored</Interstitial>
        text <?pi x?> <![CDATA[ignored]]>
        <AppID platform="Android">a2</AppID>
        <Banner platform="IOS" position="Bottom">b1</Banner>
        <AppID/>
      </MonetizationProvider>
      <MonetizationProvider>
        <Banner platform="IOS" position="Top">b2</Banner>
        <AppID platform="IOS">a3</AppID>
      </MonetizationProvider>
    </AppConfig>)");
  const auto& ids = config.MonetizationProvider.AppID;
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], (AppID{Platform::Android, "a1"}));
  EXPECT_EQ(ids[1], (AppID{Platform::Android, "a2"}));
  EXPECT_EQ(ids[2], (AppID{Platform::None, ""}));
  EXPECT_EQ(ids[3], (AppID{Platform::IOS, "a3"}));
  const auto& banners = config.MonetizationProvider.Banner;
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0],
            (Banner{Platform::IOS, Type::Banner, Position::Bottom, Event::InGame, "b1"}));
  EXPECT_EQ(banners[1], (Banner{Platform::IOS, Type::Banner, Position::Top, Event::InGame, "b2"}));
}

TEST(ConfigReaderTest, ServicesReadEveryChildElementWhateverItsName) {
  const Config config = Read(R"(<AppConfig><Services>
      <Service name="ProductResultService" url=" https://scores.test/s.svc " user="game" password="pw" extra="x"/>
      <!-- a comment is skipped -->
      <Anything/>
      <x name="productresultservice" url=""/>
      <y name="1" user="a&amp;b" password="line&#10;break"/>
      <z url="tab	and
newline"/>
    </Services><Services><w name="ClientService"/></Services></AppConfig>)");
  const auto& s = config.WebServices.Service;
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0],
            (Service{Services::ProductResultService, " https://scores.test/s.svc ", "game", "pw"}));
  EXPECT_EQ(s[1], (Service{Services::ClientService, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(s[2], (Service{Services::ClientService, "", std::nullopt, std::nullopt}));
  EXPECT_EQ(s[3], (Service{Services::ProductResultService, std::nullopt, "a&b", "line\nbreak"}));
  EXPECT_EQ(s[4].Url, "tab and newline");  // literal white space in an attribute reads as spaces
  EXPECT_EQ(s[5].Name, Services::ClientService);
}

// A node inside "Services" that is neither element nor comment ends the whole reading there:
// what came before stays, nothing after it is read.
TEST(ConfigReaderTest, NonElementNodeInsideServicesStopsTheReading) {
  const char* const intruders[] = {"stray text", "<![CDATA[x]]>", "<![CDATA[ ]]>", "<?pi data?>"};
  for (const char* intruder : intruders) {
    SCOPED_TRACE(intruder);
    const Config config = Read(std::string(R"(<AppConfig>
        <GameInfo><MaxHighScores>3</MaxHighScores></GameInfo>
        <Services><a name="ProductResultService" url="u1"/>)") +
                               intruder + R"(<b url="u2"/></Services>
        <GameInfo><MaxHighScores>9</MaxHighScores></GameInfo>
        <AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo>
      </AppConfig>)");
    EXPECT_EQ(config.GameInfo.MaxHighScores, 3);
    ASSERT_EQ(config.WebServices.Service.size(), 1u);
    EXPECT_EQ(config.WebServices.Service[0].Url, "u1");
    EXPECT_EQ(config.AdsInfo.AdProvider, AdsInfo::TypeAds::FBAudience);
  }
}

TEST(ConfigReaderTest, RepeatedSectionsOverwriteSingleValuesAndAccumulateLists) {
  const Config config = Read(R"(<Root>
      <GameInfo><Pid>first</Pid><MaxHighScores>3</MaxHighScores><ShowAds>true</ShowAds></GameInfo>
      <Services><s name="ClientService" url="c"/></Services>
      <GameInfo><MaxHighScores>7</MaxHighScores><ShowAds>no</ShowAds></GameInfo>
      <Services><s name="ProductResultService" url="p"/></Services>
    </Root>)");
  EXPECT_EQ(config.GameInfo.Pid, "first");
  EXPECT_EQ(config.GameInfo.MaxHighScores, 7);
  EXPECT_FALSE(config.GameInfo.ShowAds);
  ASSERT_EQ(config.WebServices.Service.size(), 2u);
  EXPECT_EQ(config.WebServices.Service[0].Url, "c");
  EXPECT_EQ(config.WebServices.Service[1].Url, "p");
}

// Only direct children of the root count, by exact name; anything else at that level is ignored.
TEST(ConfigReaderTest, OnlyExactSectionNamesDirectlyUnderTheRootAreRead) {
  const Config config = Read(R"(<?xml version="1.0"?><!-- head --><Whatever>
      top-level text <?pi x?> <![CDATA[c]]> <!-- comment -->
      <Wrapper><GameInfo><MaxHighScores>1</MaxHighScores></GameInfo></Wrapper>
      <gameinfo><MaxHighScores>2</MaxHighScores></gameinfo>
      <Service><s url="x"/></Service>
      <GameInfo><MaxHighScores>6</MaxHighScores></GameInfo>
    </Whatever><!-- tail -->)");
  EXPECT_EQ(config.GameInfo.MaxHighScores, 6);
  EXPECT_TRUE(config.WebServices.Service.empty());
}

TEST(ConfigReaderTest, EnumeratorNamesRenderNumbersWhenNoEnumeratorMatches) {
  EXPECT_EQ(ToString(Position::Bottom), "Bottom");
  EXPECT_EQ(ToString(Position::None), "None");
  EXPECT_EQ(ToString(static_cast<Position>(42)), "42");
  EXPECT_EQ(ToString(Services::ProductResultService), "ProductResultService");
  EXPECT_EQ(ToString(static_cast<Event>(-5)), "-5");
  EXPECT_FALSE(EnumeratorName(static_cast<Platform>(3)).has_value());
}

}  // namespace
}  // namespace BaseService::Configuration
