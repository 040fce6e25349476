// The tolerant configuration reader: every unreadable value takes its fixed fallback, and any
// failure stops the reading quietly, keeping what was read up to there.
#include "BaseService/Configuration/Config.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <utility>

#include "BaseService/Configuration/XmlWellFormed.h"
#include "BaseService/Utils/FileText.h"

namespace BaseService::Configuration {
namespace {

// Comments and processing instructions are kept as nodes so that the readers can tell them
// apart: a comment is skipped everywhere, a processing instruction inside "Services" stops the
// reading. Whitespace-only text is dropped (pugixml's default), as the document model wants.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// [SECTION] Enumerator names

template <class E>
struct EnumNames;

// EnumNames has no general definition, so an enum used with NameOf or ReadEnum must have a table
// here or the build fails. Each table serves both directions, value to name and name to value, so
// adding an enumerator means adding its row.
template <>
struct EnumNames<GameInfo::TypeHighScore> {
  using E = GameInfo::TypeHighScore;
  static constexpr std::pair<std::string_view, E> kAll[] = {{"Local", E::Local},
                                                            {"Remote", E::Remote}};
};
template <>
struct EnumNames<AdsInfo::TypeAds> {
  using E = AdsInfo::TypeAds;
  static constexpr std::pair<std::string_view, E> kAll[] = {{"FBAudience", E::FBAudience},
                                                            {"AdMob", E::AdMob}};
};
template <>
struct EnumNames<MonetizationProvider::Platform> {
  using E = MonetizationProvider::Platform;
  static constexpr std::pair<std::string_view, E> kAll[] = {
      {"None", E::None}, {"IOS", E::IOS}, {"Android", E::Android}};
};
template <>
struct EnumNames<Banner::BannerType> {
  using E = Banner::BannerType;
  static constexpr std::pair<std::string_view, E> kAll[] = {{"Banner", E::Banner},
                                                            {"Interstitial", E::Interstitial},
                                                            {"Rewarded", E::Rewarded},
                                                            {"Native", E::Native}};
};
// None is -1 here while 0 is Top, so the text "0" reads as Top and only "None" or "-1" reads as
// None.
template <>
struct EnumNames<Banner::BannerPosition> {
  using E = Banner::BannerPosition;
  static constexpr std::pair<std::string_view, E> kAll[] = {{"None", E::None},
                                                            {"Top", E::Top},
                                                            {"Bottom", E::Bottom},
                                                            {"TopLeft", E::TopLeft},
                                                            {"TopRight", E::TopRight},
                                                            {"BottomLeft", E::BottomLeft},
                                                            {"BottomRight", E::BottomRight},
                                                            {"Center", E::Center}};
};
template <>
struct EnumNames<Banner::BannerEvent> {
  using E = Banner::BannerEvent;
  static constexpr std::pair<std::string_view, E> kAll[] = {
      {"None", E::None}, {"InGame", E::InGame}, {"AfterGameEnd", E::AfterGameEnd}};
};
template <>
struct EnumNames<WebServices::EnumServices> {
  using E = WebServices::EnumServices;
  static constexpr std::pair<std::string_view, E> kAll[] = {
      {"ClientService", E::ClientService}, {"ProductResultService", E::ProductResultService}};
};

// The view points at a string literal in the table, so it stays valid after the call. A number
// that ReadEnum kept without a matching row comes back as nullopt here, which ToString then writes
// in decimal.
template <class E>
std::optional<std::string_view> NameOf(E value) {
  for (const auto& [name, v] : EnumNames<E>::kAll) {
    if (v == value) return name;
  }
  return std::nullopt;
}

// [SECTION] Reading values

std::string_view TrimSpace(std::string_view v) {
  // The set is ASCII only, so a UTF-8 no-break space stays in the value and makes a number or name
  // unreadable.
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = v.find_first_not_of(kSpace);
  // Blank text has no first character to keep; returning here also keeps npos out of the length
  // arithmetic below.
  if (first == std::string_view::npos) return {};
  // For "  42 " first is 2 and the last kept index is 3, so the length is 3 - 2 + 1 = 2.
  return v.substr(first, v.find_last_not_of(kSpace) - first + 1);
}

// Folds only the letters A to Z, by hand, so the result does not depend on the C locale and bytes
// of multi-byte characters must match exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Accepts the two words in any case with surrounding space. Other spellings such as "1" or "yes"
// give nullopt, and the caller's value_or then decides.
std::optional<bool> ReadBool(std::string_view text) {
  text = TrimSpace(text);
  if (EqualsIgnoreAsciiCase(text, "true")) return true;
  if (EqualsIgnoreAsciiCase(text, "false")) return false;
  return std::nullopt;
}

// Takes an optional sign followed by digits to the very end of the trimmed text. "+5" gives 5,
// while "1 000", "5.0" and "0x10" give nullopt instead of a partial number.
std::optional<std::int32_t> ReadInt(std::string_view text) {
  text = TrimSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Catches both blank text and a lone sign, which would otherwise pass the digit loop untouched
  // and read as 0.
  if (text.empty()) return std::nullopt;
  // The limit is 2147483648, one above the largest int32, because that is the magnitude of the
  // smallest one.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checking after each digit keeps the magnitude at or below 2147483648 before the next step,
    // so the 64-bit product cannot overflow however many digits follow.
    if (magnitude > kLimit) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // The loop lets 2147483648 through for both signs. With a minus it is the smallest int32 and is
  // returned; without one it is out of range and stops here.
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// An exact enumerator name, or a plain decimal number kept as it is even when it names nothing.
template <class E>
std::optional<E> ReadEnum(std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  // Names are compared with their case, unlike the words in ReadBool, so "IOS" matches and "ios"
  // does not.
  for (const auto& [name, v] : EnumNames<E>::kAll) {
    if (name == trimmed) return v;
  }
  // The enums have a fixed int32 underlying type, so casting a number without an enumerator, such
  // as 7, is well defined. Code that switches on these enums must therefore expect values outside
  // the named ones.
  if (auto number = ReadInt(trimmed)) return static_cast<E>(*number);
  return std::nullopt;
}

// All text below the element in document order, CDATA included, comments and processing
// instructions left out. Walks the subtree through parent links so depth costs no stack.
std::string InnerText(const pugi::xml_node& element) {
  // An element without text yields an empty string, so a present but empty element sets an
  // optional member to "" while a missing element leaves it unset.
  std::string text;
  pugi::xml_node node = element.first_child();
  while (node) {
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) text += node.value();
    // Children come before siblings, which gives document order: <a>x<b>y</b>z</a> yields "xyz".
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    // Climbing back to the starting element means its subtree is finished. Stopping here keeps the
    // walk from running on into the element's own siblings.
    if (node == element) break;
    node = node.next_sibling();
  }
  return text;
}

}  // namespace

// [SECTION] Enumerator names, public

std::optional<std::string_view> EnumeratorName(GameInfo::TypeHighScore value) {
  return NameOf(value);
}
std::optional<std::string_view> EnumeratorName(AdsInfo::TypeAds value) { return NameOf(value); }
std::optional<std::string_view> EnumeratorName(MonetizationProvider::Platform value) {
  return NameOf(value);
}
std::optional<std::string_view> EnumeratorName(Banner::BannerType value) { return NameOf(value); }
std::optional<std::string_view> EnumeratorName(Banner::BannerPosition value) {
  return NameOf(value);
}
std::optional<std::string_view> EnumeratorName(Banner::BannerEvent value) { return NameOf(value); }
std::optional<std::string_view> EnumeratorName(WebServices::EnumServices value) {
  return NameOf(value);
}

// [SECTION] Equality (declared where the record types were still incomplete)

bool MonetizationProvider::operator==(const MonetizationProvider& other) const {
  return AppID == other.AppID && Banner == other.Banner;
}

bool WebServices::operator==(const WebServices& other) const { return Service == other.Service; }

// [SECTION] Config

Config::Config() : Config(std::optional<std::string_view>{}) {}

// The reason returned by LoadConfiguration is dropped here, so a caller who needs to know why
// reading stopped has to use Read.
Config::Config(std::optional<std::string_view> xmlText) {
  ComponentInitializer();
  LoadConfiguration(xmlText);
}

// The NoRead tag selects the one constructor that does no reading; the default constructor would
// open the file.
Config::Config(NoRead) { ComponentInitializer(); }

Config Config::Defaults() { return Config(NoRead{}); }

// Starts from the tagged constructor so that the text is read once and the file is left alone. The
// text arrives as a set optional, so even an empty one is judged as a document and does not fall
// back to the file.
Config Config::Read(std::string_view xmlText, std::string& problem) {
  Config config{NoRead{}};
  problem = config.LoadConfiguration(xmlText);
  return config;
}

// These values are what a missing element leaves behind, and they can differ from the fallback for
// an unreadable one. MaxHighScores is 0 when missing but 5 when its text is not a number.
void Config::ComponentInitializer() {
  GameInfo = {};
  AdsInfo = {};
  MonetizationProvider = {};
  WebServices = {};
}

// Fills the model in place as it walks the document and returns the reason for an early stop.
// There is no rollback: whatever was stored before a failure remains.
std::string Config::LoadConfiguration(std::optional<std::string_view> text) {
  // Out of memory on a huge document is just another failure that ends the reading.
  try {
    // Declared outside the branch because source only points into it; it has to live until the
    // document has been parsed.
    std::string fileText;
    std::string_view source;
    if (text) {
      source = *text;
    } else {
      auto read = BaseService::Utils::ReadFileText(kDefaultFileName);
      if (!read) return std::string("the file ") + kDefaultFileName + " cannot be read";
      fileText = std::move(*read);
      source = fileText;
    }
    // The mark must go first, since the checker expects markup or white space at the start and
    // would reject the whole document otherwise.
    source = StripUtf8Bom(source);
    // pugixml accepts some documents that are not well-formed, so the stricter check runs before
    // it. No section has been filled yet, so a document rejected here leaves the defaults
    // untouched.
    if (!IsWellFormedXml(source)) return "the document is not well-formed XML";

    pugi::xml_document document;
    if (auto parsed =
            document.load_buffer(source.data(), source.size(), kParseOptions, pugi::encoding_utf8);
        !parsed)
      return std::string("the document cannot be parsed: ") + parsed.description();

    // The name of the root element is not checked. If a section appears twice, its single values
    // are overwritten by the later one, while application ids, banners and services are appended.
    for (pugi::xml_node section : document.document_element().children()) {
      if (section.type() != pugi::node_element) continue;
      const std::string_view name = section.name();
      // Section names are matched with their case, and an element with an unknown name is passed
      // over.
      if (name == "GameInfo") {
        FillGameInfo(section);
      } else if (name == "AdsInfo") {
        FillAdsInfo(section);
      } else if (name == "MonetizationProvider") {
        FillMonetizationProvider(section);
      } else if (name == "Services") {
        // Ends the whole reading, not just this section: sections filled earlier and services
        // already added are kept, and sections that follow are not read.
        if (!FillServices(section))
          return "the Services section holds text or markup other than elements; reading stopped "
                 "there";
      }
    }
  } catch (const std::bad_alloc&) {
    return "out of memory while reading the document";
  } catch (...) {
    return "the document could not be read";
  }
  // An empty string is the success signal, so every failure return above needs a non-empty text.
  return {};
}

// Each element found overwrites its member, so with duplicates the last one counts; members
// without an element keep the value from ComponentInitializer.
void Config::FillGameInfo(const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "Pid") {
      GameInfo.Pid = InnerText(child);
    } else if (name == "GlobalSound") {
      // The temporary string lives until the end of the statement and ReadBool returns a plain
      // value, so no view outlives the text it points into.
      GameInfo.GlobalSound = ReadBool(InnerText(child)).value_or(false);
    } else if (name == "Sound") {
      GameInfo.Sound = ReadBool(InnerText(child)).value_or(false);
    } else if (name == "Music") {
      GameInfo.Music = ReadBool(InnerText(child)).value_or(false);
    } else if (name == "ResetSettings") {
      GameInfo.ResetSettings = ReadBool(InnerText(child)).value_or(false);
    } else if (name == "Nickname") {
      GameInfo.Nickname = InnerText(child);
    } else if (name == "HighScoresType") {
      // The member GameInfo hides the struct of the same name, yet GameInfo:: still finds the
      // struct because a name before :: is looked up among types and namespaces only.
      GameInfo.HighScoresType = ReadEnum<GameInfo::TypeHighScore>(InnerText(child))
                                    .value_or(GameInfo::TypeHighScore::Local);
    } else if (name == "MaxHighScores") {
      // The fallback covers text that is not an int32, such as "ten". A readable 0 or negative
      // number is stored as it is.
      GameInfo.MaxHighScores = ReadInt(InnerText(child)).value_or(5);
    } else if (name == "ShowAds") {
      GameInfo.ShowAds = ReadBool(InnerText(child)).value_or(false);
    }
  }
}

void Config::FillAdsInfo(const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element || std::string_view(child.name()) != "AdProvider")
      continue;
    // An unreadable provider becomes AdMob, but a missing AdProvider element leaves the model's
    // default, FBAudience.
    AdsInfo.AdProvider =
        ReadEnum<AdsInfo::TypeAds>(InnerText(child)).value_or(AdsInfo::TypeAds::AdMob);
  }
}

// Appends one entry for each AppID or Banner element in document order, without merging entries
// that share a platform.
void Config::FillMonetizationProvider(const pugi::xml_node& node) {
  using Platform = MonetizationProvider::Platform;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "AppID") {
      Configuration::AppID appId;
      for (pugi::xml_attribute attribute : child.attributes()) {
        if (std::string_view(attribute.name()) == "platform") {
          appId.Platform = ReadEnum<Platform>(attribute.value()).value_or(Platform::None);
        }
      }
      // The text is stored untrimmed and is set even when empty, so an entry that came from a
      // document always has an ID.
      appId.ID = InnerText(child);
      MonetizationProvider.AppID.push_back(std::move(appId));
    } else if (name == "Banner") {
      Configuration::Banner banner;
      for (pugi::xml_attribute attribute : child.attributes()) {
        const std::string_view attributeName = attribute.name();
        if (attributeName == "platform") {
          // Unreadable and missing differ here: platform="web" gives Android, while no platform
          // attribute leaves None.
          banner.Platform = ReadEnum<Platform>(attribute.value()).value_or(Platform::Android);
        } else if (attributeName == "type") {
          banner.Type =
              ReadEnum<Banner::BannerType>(attribute.value()).value_or(Banner::BannerType::Banner);
        } else if (attributeName == "position") {
          // A missing position keeps the default Top, and an unreadable one becomes None. The
          // event attribute below follows the same pattern with InGame and None.
          banner.Position = ReadEnum<Banner::BannerPosition>(attribute.value())
                                .value_or(Banner::BannerPosition::None);
        } else if (attributeName == "event") {
          banner.Event =
              ReadEnum<Banner::BannerEvent>(attribute.value()).value_or(Banner::BannerEvent::None);
        }
      }
      banner.BannerID = InnerText(child);
      MonetizationProvider.Banner.push_back(std::move(banner));
    }
  }
}

// Stricter than the other sections, which skip nodes that are not elements. Any element counts as
// a service whatever its name, and one without attributes is still added with the default values.
bool Config::FillServices(const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_comment) continue;
    // Services before the offending node have already been added and stay in the model.
    if (child.type() != pugi::node_element) return false;
    Configuration::Service service;
    for (pugi::xml_attribute attribute : child.attributes()) {
      const std::string_view attributeName = attribute.name();
      if (attributeName == "name") {
        // A missing name and an unreadable one both end up as ClientService, so several entries
        // can carry that name.
        service.Name = ReadEnum<WebServices::EnumServices>(attribute.value())
                           .value_or(WebServices::EnumServices::ClientService);
      } else if (attributeName == "url") {
        // The strings are taken without trimming, and url="" gives an empty string, which differs
        // from the unset value of a missing attribute.
        service.Url = attribute.value();
      } else if (attributeName == "user") {
        service.User = attribute.value();
      } else if (attributeName == "password") {
        service.Password = attribute.value();
      }
    }
    WebServices.Service.push_back(std::move(service));
  }
  return true;
}

}  // namespace BaseService::Configuration
