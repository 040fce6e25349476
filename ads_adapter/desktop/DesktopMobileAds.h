// The desktop stand-in for the phones' mobile ads SDK: labelled test ads drawn by the engine,
// answering as a network would, a frame or more after each request.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads_adapter/IMobileAds.h"
#include "ads_adapter/MainThreadPoster.h"

namespace ads_adapter::desktop {

/// One desktop SDK instance. Main thread only. Its ads are UI objects of the running scene
/// (kept across scene loads) and its events reach the main thread through `poster`.
class DesktopMobileAds : public IMobileAds {
 public:
  /// An SDK instance whose ads post their events through `poster`.
  explicit DesktopMobileAds(MainThreadPoster poster);

  /// Registers the AdMob adapter, reads the test-ad settings from the environment (once) and
  /// installs this SDK with the engine's main-thread queue as the poster. The app's start-up.
  static void Install();

  /// Kept for the developer's eye only: the desktop has no background to pause in.
  void SetiOSAppPauseOnBackground(bool pause) override;
  /// Starts the SDK for `appId`; without one, every ad's load fails.
  void Initialize(const std::optional<std::string>& appId) override;
  /// A test banner at `position` in the smart-banner size (see SmartBanner).
  std::unique_ptr<IAdMobAds> CreateBannerView(const std::string& adUnitId, AdSize size,
                                              std::int32_t position) override;
  /// A full-screen test interstitial with a close button.
  std::unique_ptr<IAdMobAds> CreateInterstitialAd(const std::string& adUnitId) override;
  /// A full-screen rewarded test ad; closing it pays the settings' reward.
  std::unique_ptr<IAdMobAds> CreateRewardedAd(const std::string& adUnitId) override;

  /// Whether Initialize was called.
  bool IsInitialized() const { return m_initialized; }
  /// The application id it was started with.
  const std::optional<std::string>& appId() const { return m_appId; }
  /// The last pause-on-background flag it was given.
  bool pausesOnBackground() const { return m_pauseOnBackground; }

 private:
  std::optional<std::string> LoadError() const;

  MainThreadPoster m_poster;
  std::optional<std::string> m_appId;
  bool m_initialized = false;
  bool m_pauseOnBackground = false;
};

}  // namespace ads_adapter::desktop
