// The one interface through which the adapter drives every kind of ad object the SDK makes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ads_adapter {

/// What goes with every ad request.
struct AdRequest {
  std::vector<std::string> TestDevices;  ///< device ids that get test ads, "SIMULATOR" included
};

/// An SDK error.
struct AdError {
  std::string Message;  ///< the SDK's own text
};

/// A reward earned from a rewarded ad.
struct Reward {
  std::string Type;   ///< what was earned ("coins")
  double Amount = 0;  ///< how much
};

/// A banner view, interstitial or rewarded ad. Main thread only: every event is raised on the
/// main thread, never from inside LoadAd, Show or Destroy (AdMobAdsBase does both for an
/// implementation), and never for this object after Destroy.
class IAdMobAds {
 public:
  /// Names one subscription, for removing it.
  using Token = std::uint64_t;
  /// An event without data.
  using Callback = std::function<void()>;
  /// An event carrying an SDK error.
  using ErrorCallback = std::function<void(const AdError& error)>;
  /// An event carrying a reward.
  using RewardCallback = std::function<void(const Reward& reward)>;

  virtual ~IAdMobAds() = default;

  /// The ad has loaded (a banner then shows by itself).
  virtual Token AddOnAdLoaded(Callback callback) = 0;
  /// Removes an `OnAdLoaded` subscription; unknown tokens are ignored.
  virtual void RemoveOnAdLoaded(Token token) = 0;
  /// The ad could not be loaded.
  virtual Token AddOnAdFailedToLoad(ErrorCallback callback) = 0;
  /// Removes an `OnAdFailedToLoad` subscription.
  virtual void RemoveOnAdFailedToLoad(Token token) = 0;
  /// The ad is opening over the game.
  virtual Token AddOnAdOpening(Callback callback) = 0;
  /// Removes an `OnAdOpening` subscription.
  virtual void RemoveOnAdOpening(Token token) = 0;
  /// The player closed the ad.
  virtual Token AddOnAdClosed(Callback callback) = 0;
  /// Removes an `OnAdClosed` subscription.
  virtual void RemoveOnAdClosed(Token token) = 0;
  /// The player followed the ad out of the game.
  virtual Token AddOnAdLeavingApplication(Callback callback) = 0;
  /// Removes an `OnAdLeavingApplication` subscription.
  virtual void RemoveOnAdLeavingApplication(Token token) = 0;
  /// The ad could not be shown.
  virtual Token AddOnAdFailedToShow(ErrorCallback callback) = 0;
  /// Removes an `OnAdFailedToShow` subscription.
  virtual void RemoveOnAdFailedToShow(Token token) = 0;
  /// The player earned the rewarded ad's reward.
  virtual Token AddOnUserEarnedReward(RewardCallback callback) = 0;
  /// Removes an `OnUserEarnedReward` subscription.
  virtual void RemoveOnUserEarnedReward(Token token) = 0;

  /// Starts loading with `request`.
  virtual void LoadAd(const AdRequest& request) = 0;
  /// Displays the ad (interstitial and rewarded; a loaded banner is already on screen).
  virtual void Show() = 0;
  /// Takes the ad off the screen and releases it; no event follows.
  virtual void Destroy() = 0;

  /// The adapter's instance key for this ad, told once before the first LoadAd so that an SDK
  /// that shows its ads to the developer (the desktop stand-in) can name them; others ignore it.
  virtual void SetInstanceKey(const std::string& /*key*/) {}
};

}  // namespace ads_adapter
