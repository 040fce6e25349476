// The fake SDK's ad objects use the seam's own event base, so the hand-over to the main thread
// under test is the one every real implementation gets.
#include "FakeAdNetwork.h"

#include <algorithm>
#include <utility>

#include "ads_adapter/AdMobAdsBase.h"

namespace ads_adapter::testing {

// Plays one ad over a shared FakeAdNetwork, which FakeMobileAds hands out by creating a record and
// wrapping it in this class. LoadAd and Show note the call and schedule an answer; nothing is
// raised until FakeAdNetwork::Step reaches its due time. The answers hold a copy of the event
// sink, not the ad, so an ad may be deleted while they are pending. The records, the clock and the
// pending list are guarded by the network's one mutex, which is not recursive, so code holding it
// must not call anything that locks it again.
class FakeAdObject : public AdMobAdsBase {
 public:
  FakeAdObject(FakeAdNetwork& network, std::shared_ptr<FakeAd> record, MainThreadPoster poster)
      : AdMobAdsBase(std::move(poster)), m_network(network), m_record(std::move(record)) {
    std::lock_guard lock(m_network.m_mutex);
    // The record's address is the key by which Close and LeaveApplication find this ad's events.
    // It is read from m_record because the parameter has been moved from.
    m_network.m_sinks[m_record.get()] = Events();
  }
  // Takes the sink away so that a later Close or LeaveApplication finds nothing and does nothing.
  // The record stays in the network's list for the tests to inspect.
  ~FakeAdObject() override {
    std::lock_guard lock(m_network.m_mutex);
    m_network.m_sinks.erase(m_record.get());
  }

  void LoadAd(const AdRequest& request) override {
    std::lock_guard lock(m_network.m_mutex);
    m_record->requests.push_back(request);
    m_network.Record("load", *m_record);
    AdEventSink events = Events();
    // The outcome is decided at request time and the message copied, so changing the script later
    // does not alter an answer already on its way.
    auto failure = m_network.m_loadFailures.find(m_record->adUnitId);
    if (failure != m_network.m_loadFailures.end()) {
      m_network.Schedule(m_network.m_latency, [events, message = failure->second] {
        events.RaiseAdFailedToLoad({message});
      });
      return;
    }
    m_network.Schedule(
        m_network.m_latency, [events] { events.RaiseAdLoaded(); },
        [record = m_record] { record->loaded = true; });
  }

  void Show() override {
    std::lock_guard lock(m_network.m_mutex);
    ++m_record->shows;
    m_network.Record("show", *m_record);
    AdEventSink events = Events();
    auto failure = m_network.m_showFailures.find(m_record->adUnitId);
    // A scripted failure wins over the not-ready one: an unloaded ad whose unit has a failure text
    // reports that text. The load latency plays no part here, as show answers take one step.
    if (failure != m_network.m_showFailures.end() || !m_record->loaded) {
      std::string message =
          failure != m_network.m_showFailures.end() ? failure->second : "Ad is not ready";
      m_network.Schedule(1, [events, message] { events.RaiseAdFailedToShow({message}); });
      return;
    }
    m_network.Schedule(1, [events] { events.RaiseAdOpening(); });
    auto reward = m_network.m_rewards.find(m_record->adUnitId);
    if (m_record->kind == FakeAd::Kind::Rewarded && reward != m_network.m_rewards.end()) {
      // Two steps against one for the opening: shown at time 1, the ad opens at 2 and pays at 3. A
      // reward scripted for a unit is ignored unless the ad is of the rewarded kind.
      m_network.Schedule(2, [events, r = reward->second] { events.RaiseUserEarnedReward(r); });
    }
  }

  void Destroy() override {
    std::lock_guard lock(m_network.m_mutex);
    m_record->destroyed = true;
    // Noted on each call, so a double destroy would show up as two entries in the record.
    m_network.Record("destroy", *m_record);
    DetachEvents();
  }

 private:
  // A reference, so the network must outlive its ads; even the destructor locks its mutex.
  FakeAdNetwork& m_network;
  std::shared_ptr<FakeAd> m_record;
};

class FakeMobileAds : public IMobileAds {
 public:
  FakeMobileAds(FakeAdNetwork& network, MainThreadPoster poster)
      : m_network(network), m_poster(std::move(poster)) {}

  void SetiOSAppPauseOnBackground(bool pause) override {
    std::lock_guard lock(m_network.m_mutex);
    m_network.m_pauseFlags.push_back(pause);
  }
  void Initialize(const std::optional<std::string>& appId) override {
    std::lock_guard lock(m_network.m_mutex);
    m_network.m_initializations.push_back(appId);
  }
  std::unique_ptr<IAdMobAds> CreateBannerView(const std::string& adUnitId, AdSize size,
                                              std::int32_t position) override {
    return Make(FakeAd::Kind::BannerView, adUnitId, size, position);
  }
  std::unique_ptr<IAdMobAds> CreateInterstitialAd(const std::string& adUnitId) override {
    return Make(FakeAd::Kind::Interstitial, adUnitId, AdSize::SmartBanner, 0);
  }
  std::unique_ptr<IAdMobAds> CreateRewardedAd(const std::string& adUnitId) override {
    return Make(FakeAd::Kind::Rewarded, adUnitId, AdSize::SmartBanner, 0);
  }

 private:
  std::unique_ptr<IAdMobAds> Make(FakeAd::Kind kind, const std::string& adUnitId, AdSize size,
                                  std::int32_t position) {
    auto record = std::make_shared<FakeAd>();
    {
      std::lock_guard lock(m_network.m_mutex);
      // Computed before the record is added, so the first ad gets 1.
      record->serial = static_cast<int>(m_network.m_ads.size()) + 1;
      record->kind = kind;
      record->adUnitId = adUnitId;
      record->size = size;
      record->position = position;
      m_network.m_ads.push_back(record);
      m_network.Record("create", *record);
    }
    // Outside the locked block because the FakeAdObject constructor locks the same mutex.
    return std::make_unique<FakeAdObject>(m_network, record, m_poster);
  }

  FakeAdNetwork& m_network;
  MainThreadPoster m_poster;
};

void FakeAdNetwork::FailLoadsOf(const std::string& adUnitId, const std::string& message) {
  std::lock_guard lock(m_mutex);
  m_loadFailures[adUnitId] = message;
}

void FakeAdNetwork::FailShowsOf(const std::string& adUnitId, const std::string& message) {
  std::lock_guard lock(m_mutex);
  m_showFailures[adUnitId] = message;
}

void FakeAdNetwork::RewardFor(const std::string& adUnitId, Reward reward) {
  std::lock_guard lock(m_mutex);
  m_rewards[adUnitId] = std::move(reward);
}

void FakeAdNetwork::SetLatency(int steps) {
  std::lock_guard lock(m_mutex);
  // Zero or negative values become 1, so an answer cannot arrive in the step that is already under
  // way.
  m_latency = std::max(1, steps);
}

// Finds the ad by address, so pass the record obtained from Ads(), not a copy of it. An ad whose
// object has been deleted is ignored.
void FakeAdNetwork::Close(const FakeAd& ad) {
  std::lock_guard lock(m_mutex);
  auto it = m_sinks.find(&ad);
  if (it != m_sinks.end()) Schedule(1, [events = it->second] { events.RaiseAdClosed(); });
}

void FakeAdNetwork::LeaveApplication(const FakeAd& ad) {
  std::lock_guard lock(m_mutex);
  auto it = m_sinks.find(&ad);
  if (it != m_sinks.end()) {
    Schedule(1, [events = it->second] { events.RaiseAdLeavingApplication(); });
  }
}

void FakeAdNetwork::Step() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(m_mutex);
    ++m_now;
    // Moves the due entries to the back and keeps the order within both groups. At time 2, due
    // times 2, 3, 2 become 3 | 2, 2, and the two answers are raised in the order they were
    // scheduled.
    auto split = std::stable_partition(m_pending.begin(), m_pending.end(),
                                       [&](const Pending& p) { return p.due > m_now; });
    for (auto it = split; it != m_pending.end(); ++it) {
      // All bookkeeping for the step is done before the first event is raised, so a subscriber
      // already sees the ad as loaded.
      if (it->apply) it->apply();
      due.push_back(std::move(it->raise));
    }
    m_pending.erase(split, m_pending.end());
  }
  // Raised outside the lock: a raise only posts, but the poster is the test's to choose.
  for (auto& raise : due) raise();
}

// The result can be called repeatedly; each SDK instance it makes shares this network, which must
// outlive them.
MobileAdsSdk::Factory FakeAdNetwork::Factory() {
  return [this](MainThreadPoster poster) -> std::unique_ptr<IMobileAds> {
    return std::make_unique<FakeMobileAds>(*this, std::move(poster));
  };
}

// Returns a copy of the list taken under the lock, so later ads do not appear in it. The records
// themselves are shared and go on changing.
std::vector<std::shared_ptr<FakeAd>> FakeAdNetwork::Ads() const {
  std::lock_guard lock(m_mutex);
  return m_ads;
}

std::vector<std::optional<std::string>> FakeAdNetwork::Initializations() const {
  std::lock_guard lock(m_mutex);
  return m_initializations;
}

std::vector<bool> FakeAdNetwork::PauseFlags() const {
  std::lock_guard lock(m_mutex);
  return m_pauseFlags;
}

std::vector<std::string> FakeAdNetwork::Calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

void FakeAdNetwork::Schedule(int delay, std::function<void()> raise, std::function<void()> apply) {
  // The delay counts from the current time: at time 3 a delay of 2 is due at 5. The initializer
  // follows the field order of Pending, with apply before raise, the reverse of the parameters.
  m_pending.push_back({m_now + std::max(1, delay), std::move(apply), std::move(raise)});
}

void FakeAdNetwork::Record(const std::string& call, const FakeAd& ad) {
  // Gives entries such as "load 2". The tests compare this text literally, so changing its form
  // breaks them.
  m_calls.push_back(call + " " + std::to_string(ad.serial));
}

}  // namespace ads_adapter::testing
