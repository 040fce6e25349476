// The desktop test-ads SDK installed for one test, with the test's own settings and ads
// configuration; everything is put back afterwards. Header-only: only test programs that link
// ads_adapter_desktop include it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "BaseService/Configuration/AppConfig.h"
#include "ads_adapter/MobileAdsSdk.h"
#include "ads_adapter/desktop/DesktopAdsSettings.h"
#include "ads_adapter/desktop/DesktopMobileAds.h"

namespace pailtap::test {

/// Installs the desktop SDK as the app's start-up does, then replaces what the environment gave
/// with `settings`; with `appConfigXml` that text becomes the current configuration.
class ScopedTestAds {
 public:
  explicit ScopedTestAds(ads_adapter::desktop::DesktopAdsSettings settings = {},
                         std::optional<std::string> appConfigXml = std::nullopt) {
    ads_adapter::desktop::DesktopMobileAds::Install();
    ads_adapter::desktop::DesktopAdsSettings::SetCurrent(std::move(settings));
    if (appConfigXml) {
      m_ownsConfig = true;
      BaseService::Configuration::AppConfig::Initialize(std::string_view(*appConfigXml), true);
    }
  }
  ~ScopedTestAds() {
    ads_adapter::MobileAdsSdk::Uninstall();
    ads_adapter::desktop::DesktopAdsSettings::SetCurrent({});
    if (m_ownsConfig) BaseService::Configuration::AppConfig::ResetForTesting();
  }
  ScopedTestAds(const ScopedTestAds&) = delete;
  ScopedTestAds& operator=(const ScopedTestAds&) = delete;

 private:
  bool m_ownsConfig = false;
};

/// An ads configuration for the desktop (platform None): application id "test-app", the in-game
/// banner "test-banner" at `position`, an interstitial "test-interstitial" and a rewarded ad
/// "test-rewarded" for the same event.
inline std::string DesktopAdsConfig(std::string_view position = "Bottom") {
  return "<AppConfig><GameInfo><ShowAds>true</ShowAds></GameInfo>"
         "<AdsInfo><AdProvider>AdMob</AdProvider></AdsInfo><MonetizationProvider>"
         "<AppID platform='None'>test-app</AppID>"
         "<Banner platform='None' type='Banner' position='" +
         std::string(position) +
         "' event='InGame'>test-banner</Banner>"
         "<Banner platform='None' type='Interstitial' event='InGame'>test-interstitial</Banner>"
         "<Banner platform='None' type='Rewarded' event='InGame'>test-rewarded</Banner>"
         "</MonetizationProvider></AppConfig>";
}

}  // namespace pailtap::test
