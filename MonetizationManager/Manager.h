// Picks the ad network's application id for the platform and answers which placements may be used.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MonetizationManager/IBaseApi.h"

namespace MonetizationManager {

/// The configuration side of the ads layer. Every answer but the application id is read from
/// the current configuration on each use, so a replaced configuration applies at once.
class Manager {
 public:
  /// Makes sure a configuration exists (the first initialization wins), then picks the
  /// application id for `platform` and makes `platform` the process-wide one.
  explicit Manager(Configuration::MonetizationProvider::Platform platform);

  /// The platform of the most recently constructed manager, shared by every manager.
  static Configuration::MonetizationProvider::Platform Platform();
  /// Replaces the process-wide platform.
  static void SetPlatform(Configuration::MonetizationProvider::Platform platform);

  /// The ad network's application id for the platform; unset when the configuration has none.
  const std::optional<std::string>& AppId() const { return m_appId; }
  /// Replaces the application id.
  void SetAppId(std::optional<std::string> appId) { m_appId = std::move(appId); }

  /// Whether ads are shown at all; false while no configuration is current.
  bool ShowAds() const;
  /// The configured ad network; `FBAudience` while no configuration is current.
  Configuration::AdsInfo::TypeAds MonetizationProvider() const;

  /// The first usable placement for `bannerEvent` and `bannerType`, or nothing.
  std::optional<Configuration::Banner> GetBannerForEvent(
      Configuration::Banner::BannerEvent bannerEvent,
      Configuration::Banner::BannerType bannerType) const;

 private:
  std::vector<Configuration::Banner> ReturnAllBanners() const;
  void ManagerInitialize(Configuration::MonetizationProvider::Platform platform);

  std::optional<std::string> m_appId;
};

}  // namespace MonetizationManager
