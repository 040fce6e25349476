// The event half of an ad object, written once for every SDK implementation: subscriptions, and
// raising from any thread with delivery on the main thread.
#pragma once
#include <memory>

#include "ads_adapter/IAdMobAds.h"
#include "ads_adapter/MainThreadPoster.h"

namespace ads_adapter {

namespace detail {
struct AdSubscribers;
}

/// Raises one ad object's events. Copyable and callable from any thread (an SDK's callback
/// thread included) for as long as anyone likes: each raise is posted to the main thread and
/// reaches the subscribers there, unless the ad object has been destroyed by then.
class AdEventSink {
 public:
  /// A sink that raises nothing.
  AdEventSink() = default;

  /// Raises `OnAdLoaded`.
  void RaiseAdLoaded() const;
  /// Raises `OnAdFailedToLoad` with `error`.
  void RaiseAdFailedToLoad(AdError error) const;
  /// Raises `OnAdOpening`.
  void RaiseAdOpening() const;
  /// Raises `OnAdClosed`.
  void RaiseAdClosed() const;
  /// Raises `OnAdLeavingApplication`.
  void RaiseAdLeavingApplication() const;
  /// Raises `OnAdFailedToShow` with `error`.
  void RaiseAdFailedToShow(AdError error) const;
  /// Raises `OnUserEarnedReward` with `reward`.
  void RaiseUserEarnedReward(Reward reward) const;

 private:
  friend class AdMobAdsBase;
  AdEventSink(std::weak_ptr<detail::AdSubscribers> target, MainThreadPoster poster);

  std::weak_ptr<detail::AdSubscribers> m_target;
  MainThreadPoster m_poster;
};

/// Base for an SDK's ad objects: implements the fourteen subscription members of `IAdMobAds`;
/// the implementation adds LoadAd, Show and Destroy and raises events through `Events()`.
class AdMobAdsBase : public IAdMobAds {
 public:
  /// Events raised through this object's sink are delivered through `poster`; an empty poster
  /// delivers at once on the raising thread (only for an SDK that already calls back on the
  /// main thread, outside LoadAd, Show and Destroy).
  explicit AdMobAdsBase(MainThreadPoster poster);
  /// Detaches the events: a raise still on its way is dropped.
  ~AdMobAdsBase() override;
  AdMobAdsBase(const AdMobAdsBase&) = delete;
  AdMobAdsBase& operator=(const AdMobAdsBase&) = delete;

  /// The subscription members of IAdMobAds; a removed token, or one removed twice, is ignored.
  Token AddOnAdLoaded(Callback callback) override;
  void RemoveOnAdLoaded(Token token) override;
  Token AddOnAdFailedToLoad(ErrorCallback callback) override;
  void RemoveOnAdFailedToLoad(Token token) override;
  Token AddOnAdOpening(Callback callback) override;
  void RemoveOnAdOpening(Token token) override;
  Token AddOnAdClosed(Callback callback) override;
  void RemoveOnAdClosed(Token token) override;
  Token AddOnAdLeavingApplication(Callback callback) override;
  void RemoveOnAdLeavingApplication(Token token) override;
  Token AddOnAdFailedToShow(ErrorCallback callback) override;
  void RemoveOnAdFailedToShow(Token token) override;
  Token AddOnUserEarnedReward(RewardCallback callback) override;
  void RemoveOnUserEarnedReward(Token token) override;

 protected:
  /// The sink to hand to the SDK's callbacks.
  AdEventSink Events() const;
  /// From here on no event reaches a subscriber, also none already posted (call from Destroy).
  void DetachEvents();

 private:
  std::shared_ptr<detail::AdSubscribers> m_subscribers;
  MainThreadPoster m_poster;
};

}  // namespace ads_adapter
