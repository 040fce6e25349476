// Text that is not well-formed XML 1.0 must read as the empty defaults, however pugixml would
// take it; well-formed variants of the same document must still be read; huge and deeply nested
// documents must neither crash nor lose their meaning.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BaseService/Configuration/Config.h"
#include "BaseService/Configuration/XmlWellFormed.h"

namespace BaseService::Configuration {
namespace {

Config Read(const std::string& xml) { return Config(std::string_view(xml)); }

// A document that reads as clearly non-default: two sections, two values.
const std::string kHead = "<AppConfig><GameInfo><MaxHighScores>7</MaxHighScores>";
const std::string kTail =
    "</GameInfo><AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo></AppConfig>";

void ExpectRead(const Config& config) {
  EXPECT_EQ(config.GameInfo.MaxHighScores, 7);
  EXPECT_EQ(config.AdsInfo.AdProvider, AdsInfo::TypeAds::AdMob);
}

struct Case {
  const char* what;
  std::string xml;
};

TEST(ConfigWellFormedTest, MalformedTextGivesTheEmptyDefaults) {
  const Case cases[] = {
      {"empty text", ""},
      {"white space only", " \n\t"},
      {"not XML", "GameInfo MaxHighScores 7"},
      {"unclosed root", kHead + "</GameInfo>"},
      {"unclosed inner element", kHead + "<Pid>x" + kTail},
      {"mismatched end tag", kHead + "<Pid>x</Nickname>" + kTail},
      {"end tag without start", kHead + "</Pid>" + kTail},
      {"two root elements", kHead + kTail + "<AppConfig/>"},
      {"text after the root", kHead + kTail + "trailing"},
      {"text before the root", "leading" + kHead + kTail},
      {"CDATA outside the root", kHead + kTail + "<![CDATA[x]]>"},
      {"undefined entity in text", kHead + "<Pid>&nbsp;</Pid>" + kTail},
      {"undefined entity in an attribute",
       kHead + kTail.substr(0, 11) + "<x a='&copy;'/>" + kTail.substr(11)},
      {"bare ampersand", kHead + "<Pid>fish & chips</Pid>" + kTail},
      {"reference without semicolon", kHead + "<Pid>&amp</Pid>" + kTail},
      {"character reference to NUL", kHead + "<Pid>&#0;</Pid>" + kTail},
      {"character reference to a surrogate", kHead + "<Pid>&#xD800;</Pid>" + kTail},
      {"character reference beyond Unicode", kHead + "<Pid>&#x110000;</Pid>" + kTail},
      {"character reference without digits", kHead + "<Pid>&#;</Pid>" + kTail},
      {"duplicate attribute", kHead + "<x platform='IOS' platform='IOS'/>" + kTail},
      {"duplicate attribute among many",
       kHead + "<x a='1' b='1' c='1' d='1' e='1' f='1' g='1' h='1' i='1' j='1' c='2'/>" + kTail},
      {"attributes without space between", kHead + "<x a='1'b='2'/>" + kTail},
      {"unquoted attribute", kHead + "<x a=1/>" + kTail},
      {"attribute without value", kHead + "<x a/>" + kTail},
      {"less-than in an attribute", kHead + "<x a='1<2'/>" + kTail},
      {"element name starting with a digit", kHead + "<1x/>" + kTail},
      {"]]> in text", kHead + "<Pid>a]]>b</Pid>" + kTail},
      {"double hyphen in a comment", kHead + "<!-- a -- b -->" + kTail},
      {"comment ending in three hyphens", kHead + "<!-- a --->" + kTail},
      {"unclosed comment", kHead + "<!-- a" + kTail},
      {"declaration not at the start", " <?xml version='1.0'?>" + kHead + kTail},
      {"declaration inside the root", kHead + "<?xml version='1.0'?>" + kTail},
      {"declaration with version 2.0", "<?xml version='2.0'?>" + kHead + kTail},
      {"declaration without version", "<?xml encoding='UTF-8'?>" + kHead + kTail},
      {"DOCTYPE after the root", kHead + kTail + "<!DOCTYPE AppConfig>"},
      {"invalid UTF-8 sequence", kHead + "<Pid>\xC3\x28</Pid>" + kTail},
      {"overlong UTF-8", kHead + "<Pid>\xC0\xAF</Pid>" + kTail},
      {"lone continuation byte", kHead + "<Pid>\x80</Pid>" + kTail},
      {"truncated UTF-8 at the end", kHead + kTail + "\xE2\x82"},
      {"UTF-8 encoded surrogate", kHead + "<Pid>\xED\xA0\x80</Pid>" + kTail},
      {"byte beyond UTF-8", kHead + "<Pid>\xF8\x88\x80\x80\x80</Pid>" + kTail},
      {"Latin-1 byte", kHead + "<Pid>M\xFCller</Pid>" + kTail},
      {"control character", kHead + "<Pid>\x01</Pid>" + kTail},
      {"NUL byte", kHead + std::string("<Pid>\0</Pid>", 12) + kTail},
      {"U+FFFF", kHead + "<Pid>\xEF\xBF\xBF</Pid>" + kTail},
      {"UTF-16 byte-order mark", "\xFF\xFE" + kHead + kTail},
      {"two UTF-8 byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + kHead + kTail},
      {"entity declared in the internal subset",
       "<!DOCTYPE AppConfig [<!ENTITY pid 'P'>]>" + kHead + "<Pid>&pid;</Pid>" + kTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.xml), Config::Defaults());
  }
}

TEST(ConfigWellFormedTest, WellFormedVariantsAreRead) {
  const Case cases[] = {
      {"plain", kHead + kTail},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + kHead + kTail},
      {"full declaration",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes' ?>\n" + kHead + kTail},
      {"declaration naming another encoding",
       "<?xml version='1.1' encoding='ISO-8859-1'?>" + kHead + kTail},
      {"comments and instructions around the root",
       "<!--a--><?style x?>\n" + kHead + kTail + "<!--b--><?end?>\n"},
      {"DOCTYPE with internal subset",
       "<!DOCTYPE AppConfig PUBLIC '-//P//EN' 'x.dtd' [\n <!ELEMENT AppConfig ANY>\n <!ATTLIST x a "
       "CDATA 'q>'>\n"
       " <!ENTITY e \"<b>\"> <!-- c --> <?p?> %pe;\n]>" +
           kHead + kTail},
      {"CRLF line ends", "<AppConfig>\r\n<GameInfo>\r\n<MaxHighScores>7</MaxHighScores>" + kTail},
      {"non-ASCII names and text",
       kHead +
           "<F\xC3\xBC\xC3\x9F\xC3\xA9 "
           "\xC3\xA0='\xF0\x9F\x90\x84'>\xE2\x82\xAC</F\xC3\xBC\xC3\x9F\xC3\xA9>" +
           kTail},
      {"character references", kHead + "<Pid>&#x1F404;&#65;&gt;&quot;&apos;</Pid>" + kTail},
      {"greater-than in an attribute", kHead + "<x a='>' b=\"'\"/>" + kTail},
      {"space inside tags", kHead + "<x a = '1'  />" + "<y></y >" + kTail},
      {"empty comment", kHead + "<!---->" + kTail},
      {"CDATA holding markup", kHead + "<Pid><![CDATA[<a>&nbsp;]]]></Pid>" + kTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRead(Read(c.xml));
  }
}

// pugixml would keep "&pid;" as literal text; the document type's external subset, which might
// define it, must never be fetched, not even from a local file next to the document.
TEST(ConfigWellFormedTest, ExternalSubsetIsNeverRead) {
  const std::filesystem::path dtd =
      std::filesystem::temp_directory_path() / "pailtap-config-test.dtd";
  std::ofstream(dtd) << "<!ENTITY pid 'FROM-DTD'>";
  const Config config = Read("<!DOCTYPE AppConfig SYSTEM '" + dtd.string() + "'>" + kHead +
                             "<Pid>&pid;</Pid>" + kTail);
  std::filesystem::remove(dtd);
  EXPECT_EQ(config, Config::Defaults());
}

TEST(ConfigWellFormedTest, FiftyMegabyteDocumentIsReadWhole) {
  std::string filler;
  const std::string item = "<item kind=\"filler\">some text &amp; more text in the middle</item>\n";
  filler.reserve(50u << 20);
  while (filler.size() < (50u << 20)) filler += item;
  constexpr std::size_t kPidItems = 20'000;
  const std::string xml = "<AppConfig><Filler>" + filler + "</Filler><GameInfo><Pid>" +
                          filler.substr(0, kPidItems * item.size()) +
                          "</Pid><MaxHighScores>7</MaxHighScores>" + kTail;
  {
    const Config config = Read(xml);
    ExpectRead(config);
    // The items' text joined; tags and the white space between them left out.
    std::string expectedPid;
    for (std::size_t i = 0; i < kPidItems; ++i)
      expectedPid += "some text & more text in the middle";
    EXPECT_EQ(config.GameInfo.Pid, expectedPid);
  }
  // Cut one byte short of its last end tag it is no longer well-formed.
  EXPECT_EQ(Read(xml.substr(0, xml.size() - 1)), Config::Defaults());
}

TEST(ConfigWellFormedTest, HundredThousandLevelsDeepCostNoStack) {
  constexpr std::size_t kDepth = 100'000;
  std::string open;
  std::string close;
  open.reserve(kDepth * 3);
  close.reserve(kDepth * 4);
  for (std::size_t i = 0; i < kDepth; ++i) {
    open += "<d>";
    close += "</d>";
  }
  // Deep nesting inside an ignored element: the sections around it are read as usual.
  ExpectRead(Read("<AppConfig><GameInfo><MaxHighScores>7</MaxHighScores></GameInfo><Deep>" + open +
                  close + "</Deep><AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo></AppConfig>"));
  // Deep nesting inside a value: its text is gathered from the bottom of the tree.
  const Config deepPid = Read(kHead + "<Pid>" + open + "milk" + close + "</Pid>" + kTail);
  EXPECT_EQ(deepPid.GameInfo.Pid, "milk");
  // Left open, it is not well-formed.
  EXPECT_EQ(Read(kHead + open + kTail), Config::Defaults());
  EXPECT_FALSE(IsWellFormedXml("<a>" + open));
}

}  // namespace
}  // namespace BaseService::Configuration
