// The application configuration model: game defaults, ad placements and service endpoints,
// filled by a tolerant reader from the packaged XML document.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace BaseService::Configuration {

struct AppID;
struct Banner;
struct Service;

/// The game's first-run defaults, read by the settings store.
struct GameInfo {
  /// Where high scores are kept.
  enum class TypeHighScore : std::int32_t { Local = 0, Remote = 1 };

  std::optional<std::string> Pid;  ///< product id used by the score service; unset when missing
  bool GlobalSound = false;        ///< sound on at first run
  bool Sound = false;              ///< read but unused by the game
  bool Music = false;              ///< read but unused by the game
  bool ResetSettings = false;      ///< wipe the preference store at every start
  std::optional<std::string> Nickname;  ///< default player nickname; unset when missing
  TypeHighScore HighScoresType = TypeHighScore::Local;  ///< high-score mode
  std::int32_t MaxHighScores = 0;                       ///< size of the high-score table
  bool ShowAds = false;                                 ///< whether ads are shown at all

  bool operator==(const GameInfo&) const = default;
};

/// Which ad network the monetization layer drives.
struct AdsInfo {
  /// The ad networks we know.
  enum class TypeAds : std::int32_t { FBAudience = 0, AdMob = 1 };

  TypeAds AdProvider = TypeAds::FBAudience;  ///< the configured network

  bool operator==(const AdsInfo&) const = default;
};

/// Application ids per platform and the ad placements.
struct MonetizationProvider {
  /// The platform an id or placement belongs to.
  enum class Platform : std::int32_t { None = 0, IOS = 1, Android = 2 };

  std::vector<Configuration::AppID> AppID;    ///< application ids, document order
  std::vector<Configuration::Banner> Banner;  ///< ad placements, document order

  bool operator==(const MonetizationProvider&) const;
};

/// The ad network's application id for one platform.
struct AppID {
  MonetizationProvider::Platform Platform =
      MonetizationProvider::Platform::None;  ///< platform of the id
  std::optional<std::string> ID;             ///< the application id (the element's text)

  bool operator==(const AppID&) const = default;
};

/// One ad placement.
struct Banner {
  /// Kind of ad.
  enum class BannerType : std::int32_t { Banner = 0, Interstitial = 1, Rewarded = 2, Native = 3 };
  /// Screen position; 0 to 6 are the ads SDK's own position codes.
  enum class BannerPosition : std::int32_t {
    None = -1,
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
  };
  /// The game moment a placement belongs to.
  enum class BannerEvent : std::int32_t { None = -1, InGame = 0, AfterGameEnd = 1 };

  MonetizationProvider::Platform Platform = MonetizationProvider::Platform::None;  ///< platform
  BannerType Type = BannerType::Banner;                                            ///< kind of ad
  BannerPosition Position = BannerPosition::Top;  ///< where it shows
  BannerEvent Event = BannerEvent::InGame;        ///< when it shows
  std::optional<std::string> BannerID;            ///< the ad unit id (the element's text)

  bool operator==(const Banner&) const = default;
};

/// The web-service endpoints.
struct WebServices {
  /// The services the game talks to; the names are what the service base looks up.
  enum class EnumServices : std::int32_t { ClientService = 0, ProductResultService = 1 };

  std::vector<Configuration::Service> Service;  ///< endpoints, document order

  bool operator==(const WebServices&) const;
};

/// One web-service endpoint with its credential.
struct Service {
  WebServices::EnumServices Name = WebServices::EnumServices::ClientService;  ///< which service
  std::optional<std::string> Url;       ///< endpoint; unset when the attribute is missing
  std::optional<std::string> User;      ///< HTTP user; unset when missing
  std::optional<std::string> Password;  ///< HTTP password; unset when missing. Never log it.

  bool operator==(const Service&) const = default;
};

/// The whole configuration model. Every section always exists.
class Config {
 public:
  /// The file read when no text is given, relative to the working directory.
  static constexpr const char* kDefaultFileName = "AppConfig.xml";

  /// Reads the file "AppConfig.xml"; a missing or unreadable file leaves the empty defaults.
  Config();
  /// Reads `xmlText`, or the file "AppConfig.xml" when it is unset. Never throws for bad input.
  explicit Config(std::optional<std::string_view> xmlText);
  /// The empty defaults, without touching the file system.
  static Config Defaults();
  /// Reads `xmlText` like the constructor; `problem` says why reading stopped early (the model
  /// then holds the defaults, or what was read before the fault), and is empty otherwise.
  static Config Read(std::string_view xmlText, std::string& problem);

  Configuration::GameInfo GameInfo;                          ///< game defaults
  Configuration::AdsInfo AdsInfo;                            ///< ad network choice
  Configuration::MonetizationProvider MonetizationProvider;  ///< application ids and placements
  Configuration::WebServices WebServices;                    ///< service endpoints

  /// Member-wise equality of the whole model.
  bool operator==(const Config&) const = default;

 private:
  struct NoRead {};
  explicit Config(NoRead);

  void ComponentInitializer();
  /// Why the reading stopped early; empty when the whole document was read.
  std::string LoadConfiguration(std::optional<std::string_view> text);
  void FillGameInfo(const pugi::xml_node& node);
  void FillAdsInfo(const pugi::xml_node& node);
  void FillMonetizationProvider(const pugi::xml_node& node);
  /// False when a node that is neither element nor comment ends the reading.
  bool FillServices(const pugi::xml_node& node);
};

/// The enumerator's name, or nothing when the value names no enumerator.
std::optional<std::string_view> EnumeratorName(GameInfo::TypeHighScore value);
std::optional<std::string_view> EnumeratorName(AdsInfo::TypeAds value);
std::optional<std::string_view> EnumeratorName(MonetizationProvider::Platform value);
std::optional<std::string_view> EnumeratorName(Banner::BannerType value);
std::optional<std::string_view> EnumeratorName(Banner::BannerPosition value);
std::optional<std::string_view> EnumeratorName(Banner::BannerEvent value);
std::optional<std::string_view> EnumeratorName(WebServices::EnumServices value);

/// The enumerator's name, or the value in decimal when it names none (as instance keys and
/// service names are written).
template <class E>
requires requires(E e) { EnumeratorName(e); }
std::string ToString(E value) {
  if (auto name = EnumeratorName(value)) return std::string(*name);
  return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace BaseService::Configuration
