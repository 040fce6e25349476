// The seam's event base: each raise reaches its own event's subscribers on the main queue, and
// nothing reaches them once the ad object is destroyed or the subscription removed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads_adapter/AdMobAdsBase.h"

namespace ads_adapter::testing {
namespace {

// A bare ad object for driving the event base without an SDK behind it. The using declarations
// make Events and DetachEvents public, so a test can raise an event the way an SDK callback would
// and watch what comes out of the queue. The raise is turned into work by the poster from the
// fixture, and the subscribers run when Drain executes that work. Destroy does nothing but detach,
// so what the tests see after it is due to DetachEvents alone.
class TestAd : public AdMobAdsBase {
 public:
  using AdMobAdsBase::AdMobAdsBase;
  using AdMobAdsBase::DetachEvents;
  using AdMobAdsBase::Events;
  void LoadAd(const AdRequest&) override {}
  void Show() override {}
  void Destroy() override { DetachEvents(); }
};

class AdMobAdsBaseTest : public ::testing::Test {
 protected:
  // The returned function points back at the fixture, so it may be called only while the fixture
  // lives.
  MainThreadPoster Poster() {
    return [this](std::function<void()> work) { queue.push_back(std::move(work)); };
  }
  // Takes the whole queue before running it. Work that posts more work then adds to an empty queue
  // for the next Drain, instead of growing the vector being walked.
  void Drain() {
    auto items = std::move(queue);
    queue.clear();
    for (auto& work : items) work();
  }
  // Subscribes to all seven events, each writing its own name (and payload) to `heard`.
  void SubscribeAll(IAdMobAds& ad) {
    ad.AddOnAdLoaded([this] { heard.push_back("loaded"); });
    ad.AddOnAdFailedToLoad(
        [this](const AdError& e) { heard.push_back("failedToLoad " + e.Message); });
    ad.AddOnAdOpening([this] { heard.push_back("opening"); });
    ad.AddOnAdClosed([this] { heard.push_back("closed"); });
    ad.AddOnAdLeavingApplication([this] { heard.push_back("leaving"); });
    ad.AddOnAdFailedToShow(
        [this](const AdError& e) { heard.push_back("failedToShow " + e.Message); });
    ad.AddOnUserEarnedReward([this](const Reward& r) {
      // The cast keeps the text short: 10 becomes "10", where to_string of a double would give
      // "10.000000". Fractions are cut off, so use whole amounts here.
      heard.push_back("reward " + r.Type + " " + std::to_string(static_cast<int>(r.Amount)));
    });
  }

  std::vector<std::function<void()>> queue;
  std::vector<std::string> heard;
};

TEST_F(AdMobAdsBaseTest, EachRaiseReachesOnlyItsOwnEventAfterTheQueueDrains) {
  struct Case {
    std::function<void(const AdEventSink&)> raise;
    const char* expected;
  };
  const Case cases[] = {
      {[](const AdEventSink& s) { s.RaiseAdLoaded(); }, "loaded"},
      {[](const AdEventSink& s) { s.RaiseAdFailedToLoad({"No fill"}); }, "failedToLoad No fill"},
      {[](const AdEventSink& s) { s.RaiseAdOpening(); }, "opening"},
      {[](const AdEventSink& s) { s.RaiseAdClosed(); }, "closed"},
      {[](const AdEventSink& s) { s.RaiseAdLeavingApplication(); }, "leaving"},
      {[](const AdEventSink& s) { s.RaiseAdFailedToShow({"Busy"}); }, "failedToShow Busy"},
      {[](const AdEventSink& s) {
         s.RaiseUserEarnedReward({"coins", 10});
       },
       "reward coins 10"},
  };
  TestAd ad(Poster());
  SubscribeAll(ad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    heard.clear();
    c.raise(ad.Events());
    // Still empty right after the raise, which shows that the subscriber is not called directly
    // from it.
    EXPECT_TRUE(heard.empty());
    Drain();
    // Comparing the whole vector also catches an event that reaches a second subscriber list:
    // {"opening", "closed"} would not equal {"opening"}.
    EXPECT_EQ(heard, std::vector<std::string>{c.expected});
  }
}

TEST_F(AdMobAdsBaseTest, NothingArrivesAfterDestroyOrDestructionEvenIfAlreadyPosted) {
  auto ad = std::make_unique<TestAd>(Poster());
  SubscribeAll(*ad);
  // The sink is fetched before Destroy and used on both sides of it. The loaded event is already
  // queued when the ad is detached and the closed event is raised afterwards; neither may arrive.
  AdEventSink sink = ad->Events();
  sink.RaiseAdLoaded();
  ad->Destroy();
  sink.RaiseAdClosed();
  Drain();
  EXPECT_TRUE(heard.empty());

  auto second = std::make_unique<TestAd>(Poster());
  SubscribeAll(*second);
  AdEventSink kept = second->Events();
  kept.RaiseAdLoaded();
  // Here the ad is deleted without a call to Destroy, so destruction by itself has to silence both
  // the queued event and the later one.
  second.reset();
  kept.RaiseAdOpening();  // an SDK callback that outlives the ad object
  Drain();
  EXPECT_TRUE(heard.empty());
}

TEST_F(AdMobAdsBaseTest, ARemovedSubscriptionIsNotCalledAlsoWhenRemovedDuringDelivery) {
  TestAd ad(Poster());
  // Declared before the first handler because that handler captures it by reference. It reads the
  // real token at delivery, long after the second subscription has filled it in.
  IAdMobAds::Token second = 0;
  ad.AddOnAdClosed([&] {
    heard.push_back("first");
    ad.RemoveOnAdClosed(second);
  });
  second = ad.AddOnAdClosed([&] { heard.push_back("second"); });
  const IAdMobAds::Token gone = ad.AddOnAdClosed([&] { heard.push_back("gone"); });
  ad.RemoveOnAdClosed(gone);
  ad.Events().RaiseAdClosed();
  Drain();
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace ads_adapter::testing
