// Subscriber lists live in a shared block the ad object owns; a posted raise holds it weakly, so
// a raise that arrives after the ad was destroyed finds nothing to call.
#include "ads_adapter/AdMobAdsBase.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace ads_adapter {
namespace detail {

// Keeps an ad's callbacks in one list per event and delivers raised events to them. Subscribing
// returns a token that later removes the callback. A sink packs the event's arguments with a weak
// reference to the lists and gives that work to the poster, which decides where it runs. The lists
// have no lock, so subscribing, removing, detaching and delivering must share one thread; with a
// poster, the raising thread doesn't touch them.
template <class... Args>
struct EventList {
  std::vector<std::pair<IAdMobAds::Token, std::function<void(const Args&...)>>> items;
};

// One counter numbers the subscriptions of all lists, so a token is unique within its ad. It
// starts at 1, which leaves 0 to mean "not subscribed". Once set, detached is never cleared.
struct AdSubscribers {
  IAdMobAds::Token next = 1;
  bool detached = false;
  EventList<> loaded;
  EventList<AdError> failedToLoad;
  EventList<> opening;
  EventList<> closed;
  EventList<> leaving;
  EventList<AdError> failedToShow;
  EventList<Reward> earnedReward;
};

}  // namespace detail
namespace {

using detail::AdSubscribers;
using detail::EventList;

// A pointer to one of the lists, from which the compiler deduces the event's argument types; this
// lets the templates below serve every event.
template <class... Args>
using ListOf = EventList<Args...> AdSubscribers::*;

template <class... Args, class F>
IAdMobAds::Token Add(AdSubscribers& s, ListOf<Args...> list, F callback) {
  // Removing token 0 later is harmless, as no item carries it.
  if (s.detached || !callback) return 0;
  IAdMobAds::Token token = s.next++;
  (s.*list).items.emplace_back(token, std::move(callback));
  return token;
}

template <class... Args>
void Remove(AdSubscribers& s, ListOf<Args...> list, IAdMobAds::Token token) {
  // A token from another list matches nothing: if loaded got 1 and failedToLoad got 2, removing 2
  // from loaded changes nothing.
  std::erase_if((s.*list).items, [token](const auto& item) { return item.first == token; });
}

// Main thread. A callback may unsubscribe, destroy the ad or re-enter the adapter, so we call
// from a copy and skip whatever was removed or detached meanwhile.
template <class... Args>
void Deliver(const std::shared_ptr<AdSubscribers>& s, ListOf<Args...> list, const Args&... args) {
  // The copy also keeps a callback's captures alive while it runs, even if it removes itself.
  // Callbacks added during delivery miss this event.
  const auto snapshot = ((*s).*list).items;
  for (const auto& [token, callback] : snapshot) {
    if (s->detached) return;
    const auto& live = ((*s).*list).items;
    // With tokens 1, 2 and 3 in the snapshot, if callback 1 removes 2, then 2 is skipped and 3
    // still runs.
    if (std::none_of(live.begin(), live.end(),
                     [id = token](const auto& item) { return item.first == id; }))
      continue;
    callback(args...);
  }
}

// Arguments are taken by value and moved into the work, because it may run after the raising call
// has returned.
template <class... Args>
void Raise(const std::weak_ptr<AdSubscribers>& target, const MainThreadPoster& poster,
           ListOf<Args...> list, Args... args) {
  auto work = [target, list, ... args = std::move(args)] {
    // The locked pointer keeps the block alive through the delivery, even if a callback destroys
    // the ad.
    if (auto s = target.lock()) Deliver(s, list, args...);
  };
  if (poster) {
    poster(std::move(work));
  } else {
    // Without a poster the subscribers have run by the time the raise returns.
    work();
  }
}

}  // namespace

AdEventSink::AdEventSink(std::weak_ptr<detail::AdSubscribers> target, MainThreadPoster poster)
    : m_target(std::move(target)), m_poster(std::move(poster)) {}

// On a default-constructed sink the weak pointer is empty, so a raise reaches nobody.
void AdEventSink::RaiseAdLoaded() const { Raise(m_target, m_poster, &AdSubscribers::loaded); }
void AdEventSink::RaiseAdFailedToLoad(AdError error) const {
  Raise(m_target, m_poster, &AdSubscribers::failedToLoad, std::move(error));
}
void AdEventSink::RaiseAdOpening() const { Raise(m_target, m_poster, &AdSubscribers::opening); }
void AdEventSink::RaiseAdClosed() const { Raise(m_target, m_poster, &AdSubscribers::closed); }
void AdEventSink::RaiseAdLeavingApplication() const {
  Raise(m_target, m_poster, &AdSubscribers::leaving);
}
void AdEventSink::RaiseAdFailedToShow(AdError error) const {
  Raise(m_target, m_poster, &AdSubscribers::failedToShow, std::move(error));
}
void AdEventSink::RaiseUserEarnedReward(Reward reward) const {
  Raise(m_target, m_poster, &AdSubscribers::earnedReward, std::move(reward));
}

AdMobAdsBase::AdMobAdsBase(MainThreadPoster poster)
    : m_subscribers(std::make_shared<AdSubscribers>()), m_poster(std::move(poster)) {}

// Releasing the block is not enough: a delivery in progress may still hold it, and the detached
// flag is what stops its remaining callbacks.
AdMobAdsBase::~AdMobAdsBase() { DetachEvents(); }

// The sink may outlive the ad, since it holds its own poster and only a weak reference to the
// lists.
AdEventSink AdMobAdsBase::Events() const { return AdEventSink(m_subscribers, m_poster); }

void AdMobAdsBase::DetachEvents() {
  // Clearing the lists also lets go of what the callbacks hold, the adapter's keys and handlers.
  AdSubscribers fresh;
  fresh.next = m_subscribers->next;
  // Members are assigned in declaration order, so the flag is already set when the old callbacks
  // are released, and a subscription attempted from there is refused.
  fresh.detached = true;
  *m_subscribers = std::move(fresh);
}

IAdMobAds::Token AdMobAdsBase::AddOnAdLoaded(Callback callback) {
  return Add(*m_subscribers, &AdSubscribers::loaded, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdLoaded(Token token) {
  Remove(*m_subscribers, &AdSubscribers::loaded, token);
}
// Each subscriber gets the same error object by const reference.
IAdMobAds::Token AdMobAdsBase::AddOnAdFailedToLoad(ErrorCallback callback) {
  return Add(*m_subscribers, &AdSubscribers::failedToLoad, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdFailedToLoad(Token token) {
  Remove(*m_subscribers, &AdSubscribers::failedToLoad, token);
}
IAdMobAds::Token AdMobAdsBase::AddOnAdOpening(Callback callback) {
  return Add(*m_subscribers, &AdSubscribers::opening, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdOpening(Token token) {
  Remove(*m_subscribers, &AdSubscribers::opening, token);
}
IAdMobAds::Token AdMobAdsBase::AddOnAdClosed(Callback callback) {
  return Add(*m_subscribers, &AdSubscribers::closed, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdClosed(Token token) {
  Remove(*m_subscribers, &AdSubscribers::closed, token);
}
IAdMobAds::Token AdMobAdsBase::AddOnAdLeavingApplication(Callback callback) {
  return Add(*m_subscribers, &AdSubscribers::leaving, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdLeavingApplication(Token token) {
  Remove(*m_subscribers, &AdSubscribers::leaving, token);
}
IAdMobAds::Token AdMobAdsBase::AddOnAdFailedToShow(ErrorCallback callback) {
  return Add(*m_subscribers, &AdSubscribers::failedToShow, std::move(callback));
}
void AdMobAdsBase::RemoveOnAdFailedToShow(Token token) {
  Remove(*m_subscribers, &AdSubscribers::failedToShow, token);
}
IAdMobAds::Token AdMobAdsBase::AddOnUserEarnedReward(RewardCallback callback) {
  return Add(*m_subscribers, &AdSubscribers::earnedReward, std::move(callback));
}
// After detaching the list is empty, so a late removal does nothing.
void AdMobAdsBase::RemoveOnUserEarnedReward(Token token) {
  Remove(*m_subscribers, &AdSubscribers::earnedReward, token);
}

}  // namespace ads_adapter
