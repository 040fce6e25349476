// The SDK's refusals are decided here, where the start-up state lives: a load before Initialize,
// or after one without an application id, fails as a phone SDK would refuse to serve.
#include "ads_adapter/desktop/DesktopMobileAds.h"

#include <utility>

#include "ads_adapter/AdMobApi.h"
#include "ads_adapter/MobileAdsSdk.h"
#include "ads_adapter/desktop/DesktopAd.h"
#include "ads_adapter/desktop/DesktopAdsSettings.h"
#include "engine/Current.h"
#include "engine/Log.h"

namespace ads_adapter::desktop {

DesktopMobileAds::DesktopMobileAds(MainThreadPoster poster) : m_poster(std::move(poster)) {}

void DesktopMobileAds::Install() {
  AdMobApi::Register();
  // Set before the factory is installed, so the first SDK instance already finds the environment's
  // settings.
  DesktopAdsSettings::SetCurrent(DesktopAdsSettings::FromEnvironment());
  MobileAdsSdk::Install(
      [](MainThreadPoster poster) { return std::make_unique<DesktopMobileAds>(std::move(poster)); },
      [](std::function<void()> work) { engine::PostToMainThread(std::move(work)); });
}

void DesktopMobileAds::SetiOSAppPauseOnBackground(bool pause) { m_pauseOnBackground = pause; }

void DesktopMobileAds::Initialize(const std::optional<std::string>& appId) {
  m_initialized = true;
  m_appId = appId;
  // Unset and empty ids count alike. Ads are still made, and the refusal reaches the caller as a
  // failed load.
  if (!appId || appId->empty())
    engine::Log::Warning("test ads: started without an application id; every load will fail");
}

// The flag is tested first because the id is also unset before Initialize, and the reason would
// otherwise be the wrong one.
std::optional<std::string> DesktopMobileAds::LoadError() const {
  if (!m_initialized) return "The ads SDK was not initialized";
  if (!m_appId || m_appId->empty()) return "No application id";
  return std::nullopt;
}

std::unique_ptr<IAdMobAds> DesktopMobileAds::CreateBannerView(const std::string& adUnitId,
                                                              AdSize /*size*/,
                                                              std::int32_t position) {
  // Smart banner is the only size there is.
  return std::make_unique<DesktopAd>(m_poster, TestAdKind::Banner, adUnitId, position, m_appId,
                                     LoadError());
}

std::unique_ptr<IAdMobAds> DesktopMobileAds::CreateInterstitialAd(const std::string& adUnitId) {
  // A full-screen ad gets no position from the caller, so a fixed -1 fills the argument.
  return std::make_unique<DesktopAd>(m_poster, TestAdKind::Interstitial, adUnitId, -1, m_appId,
                                     LoadError());
}

std::unique_ptr<IAdMobAds> DesktopMobileAds::CreateRewardedAd(const std::string& adUnitId) {
  return std::make_unique<DesktopAd>(m_poster, TestAdKind::Rewarded, adUnitId, -1, m_appId,
                                     LoadError());
}

}  // namespace ads_adapter::desktop
