// Placements and ids straight from the current configuration; the platform is process-wide
// because the provider for the running device decides it for every later lookup.
#include "MonetizationManager/Manager.h"

#include "BaseService/Configuration/AppConfig.h"

namespace MonetizationManager {
namespace {

using PlatformKind = Configuration::MonetizationProvider::Platform;

// Only the main thread writes it, but a worker may read it while a new provider is built.
constinit std::atomic<PlatformKind> g_platform{PlatformKind::None};

}  // namespace

Manager::Manager(PlatformKind platform) {
  Configuration::AppConfig::Initialize(false);
  ManagerInitialize(platform);
}

PlatformKind Manager::Platform() { return g_platform.load(std::memory_order_acquire); }

void Manager::SetPlatform(PlatformKind platform) {
  g_platform.store(platform, std::memory_order_release);
}

bool Manager::ShowAds() const {
  const Configuration::Config* config = Configuration::AppConfig::CurrentConfig();
  return config && config->GameInfo.ShowAds;
}

Configuration::AdsInfo::TypeAds Manager::MonetizationProvider() const {
  const Configuration::Config* config = Configuration::AppConfig::CurrentConfig();
  return config ? config->AdsInfo.AdProvider : Configuration::AdsInfo{}.AdProvider;
}

std::optional<Configuration::Banner> Manager::GetBannerForEvent(
    Configuration::Banner::BannerEvent bannerEvent,
    Configuration::Banner::BannerType bannerType) const {
  for (Configuration::Banner& banner : ReturnAllBanners()) {
    if (banner.Event == bannerEvent && banner.Type == bannerType) return std::move(banner);
  }
  return std::nullopt;
}

std::vector<Configuration::Banner> Manager::ReturnAllBanners() const {
  std::vector<Configuration::Banner> banners;
  if (!m_appId || m_appId->empty() || !ShowAds()) return banners;
  const Configuration::Config* config = Configuration::AppConfig::CurrentConfig();
  if (!config) return banners;
  const PlatformKind platform = Platform();
  for (const Configuration::Banner& banner : config->MonetizationProvider.Banner) {
    if (banner.Platform == platform) banners.push_back(banner);
  }
  return banners;
}

void Manager::ManagerInitialize(PlatformKind platform) {
  SetPlatform(platform);
  m_appId.reset();
  const Configuration::Config* config = Configuration::AppConfig::CurrentConfig();
  if (!config) return;
  for (const Configuration::AppID& appId : config->MonetizationProvider.AppID) {
    if (appId.Platform == platform) {
      m_appId = appId.ID;
      return;
    }
  }
}

}  // namespace MonetizationManager
