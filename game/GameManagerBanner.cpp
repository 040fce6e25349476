// The controller's ads: the monetization provider for the running platform, and the in-game
// banner that comes with the close-up and goes with the glide back.
#include "MonetizationManager/AppProvider.h"
#include "engine/Device.h"
#include "game/GameManager.h"

namespace game {
namespace {

using Platform = BaseService::Configuration::MonetizationProvider::Platform;
using BannerType = BaseService::Configuration::Banner::BannerType;
using BannerEvent = BaseService::Configuration::Banner::BannerEvent;

constexpr const char* kBannerName = "BannerPailtap";

Platform RunningPlatform() {
  switch (engine::Device::Platform()) {
    case engine::PlatformKind::IOS:
      return Platform::IOS;
    case engine::PlatformKind::Android:
      return Platform::Android;
    default:
      return Platform::None;
  }
}

}  // namespace

void GameManager::ActivateMonetize() {
  _appProvider = std::make_shared<MonetizationManager::AppProvider>(RunningPlatform());
}

void GameManager::ShowBanner() {
  // The master edition is the ad-free one.
  if (_IsMaster || !_appProvider) return;
  _appProvider->Load(BannerType::Banner, BannerEvent::InGame, kBannerName, nullptr);
}

void GameManager::HideBanner() {
  // Hidden in every edition, so a banner that got up some other way goes with the glide back.
  if (_appProvider) _appProvider->Hide(std::string(kBannerName));
}

}  // namespace game
