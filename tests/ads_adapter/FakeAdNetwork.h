// A scriptable in-memory ads SDK: answers arrive a step or more after the request, as over a
// network, and every call the adapter makes is on record.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads_adapter/AdMobAdsBase.h"
#include "ads_adapter/IMobileAds.h"
#include "ads_adapter/MobileAdsSdk.h"

namespace ads_adapter::testing {

/// What the fake network knows of one ad object it made.
struct FakeAd {
  /// The SDK call that made it.
  enum class Kind { BannerView, Interstitial, Rewarded };

  int serial = 0;  ///< creation order, from 1
  Kind kind = Kind::BannerView;
  std::string adUnitId;
  AdSize size = AdSize::SmartBanner;
  std::int32_t position = 0;        ///< banner views only
  std::vector<AdRequest> requests;  ///< every LoadAd, in order
  int shows = 0;                    ///< Show calls
  bool loaded = false;
  bool destroyed = false;
};

/// The network behind every fake SDK instance made by `Factory()`. Step() may run on another
/// thread (as an SDK's own thread would); everything else is for the test's main thread.
class FakeAdNetwork {
 public:
  /// Loads of `adUnitId` fail with `message`.
  void FailLoadsOf(const std::string& adUnitId, const std::string& message);
  /// Shows of `adUnitId` fail with `message`.
  void FailShowsOf(const std::string& adUnitId, const std::string& message);
  /// A rewarded ad of `adUnitId` pays `reward` the step after it opens.
  void RewardFor(const std::string& adUnitId, Reward reward);
  /// Steps between a request and its answer (at least 1).
  void SetLatency(int steps);

  /// The player closes `ad`: `OnAdClosed` a step later.
  void Close(const FakeAd& ad);
  /// The player follows `ad` out of the game: `OnAdLeavingApplication` a step later.
  void LeaveApplication(const FakeAd& ad);

  /// One step of network time: every answer due is raised (and so posted to the main thread).
  void Step();

  /// The factory to install with MobileAdsSdk.
  MobileAdsSdk::Factory Factory();

  /// Every ad made so far, in creation order.
  std::vector<std::shared_ptr<FakeAd>> Ads() const;
  /// The application ids the SDK instances were initialized with, in order.
  std::vector<std::optional<std::string>> Initializations() const;
  /// The iOS pause flags set, in order.
  std::vector<bool> PauseFlags() const;
  /// "create N", "load N", "show N", "destroy N" in the order the SDK saw them.
  std::vector<std::string> Calls() const;

 private:
  friend class FakeMobileAds;
  friend class FakeAdObject;
  struct Pending {
    int due;
    std::function<void()> apply;  // bookkeeping, run under the lock when due
    std::function<void()> raise;  // the event, raised outside the lock
  };

  // Lock held for both.
  void Schedule(int delay, std::function<void()> raise, std::function<void()> apply = {});
  void Record(const std::string& call, const FakeAd& ad);  // lock held

  mutable std::mutex m_mutex;
  int m_now = 0;
  int m_latency = 1;
  std::map<std::string, std::string> m_loadFailures;
  std::map<std::string, std::string> m_showFailures;
  std::map<std::string, Reward> m_rewards;
  std::vector<Pending> m_pending;
  std::vector<std::shared_ptr<FakeAd>> m_ads;
  std::map<const FakeAd*, AdEventSink> m_sinks;  // ads not yet destroyed
  std::vector<std::optional<std::string>> m_initializations;
  std::vector<bool> m_pauseFlags;
  std::vector<std::string> m_calls;
};

}  // namespace ads_adapter::testing
