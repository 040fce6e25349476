// The ads SDK's entry points: the seam between the adapter and a real or stand-in SDK.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads_adapter/IAdMobAds.h"

namespace ads_adapter {

/// Banner sizes the adapter asks for.
enum class AdSize : std::int32_t {
  SmartBanner = 0,  ///< the screen's width, a height the SDK picks for the device
};

/// One SDK instance, made for one adapter. Main thread only. The ad objects it makes raise
/// their events through the main-thread poster it was made with.
class IMobileAds {
 public:
  virtual ~IMobileAds() = default;

  /// iOS: whether the app's sound and timers pause while a full-screen ad is up.
  virtual void SetiOSAppPauseOnBackground(bool pause) = 0;
  /// Starts the SDK for `appId` (unset when the configuration has none for the platform).
  virtual void Initialize(const std::optional<std::string>& appId) = 0;
  /// A banner view for `adUnitId` at `position` (the placement's position code, -1 to 6);
  /// null when the SDK cannot make one.
  virtual std::unique_ptr<IAdMobAds> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                      std::int32_t position) = 0;
  /// An interstitial ad for `adUnitId`; null when the SDK cannot make one.
  virtual std::unique_ptr<IAdMobAds> CreateInterstitialAd(const std::string& adUnitId) = 0;
  /// A rewarded ad for `adUnitId`; null when the SDK cannot make one.
  virtual std::unique_ptr<IAdMobAds> CreateRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace ads_adapter
