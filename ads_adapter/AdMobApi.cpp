// One table of live ads under instance keys. An event only acts on the ad that raised it: a late
// event of an ad that was replaced or hidden meanwhile is dropped, so it cannot report on or
// remove its successor.
#include "ads_adapter/AdMobApi.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "BaseService/Utils/Culture.h"
#include "MonetizationManager/ApiRegistry.h"
#include "MonetizationManager/IBaseProvider.h"
#include "ads_adapter/MobileAdsSdk.h"

namespace ads_adapter {
namespace {

using MonetizationManager::Configuration::Banner;

// Keeps one vector of ads and turns their SDK events into calls of the handler given to Load. Load
// removes the ad under the same key, makes a new one, subscribes to its events, stores it and only
// then requests it. Each event passes through Report, which checks key and generation both before
// and after the handler runs. Every removal takes the entry out of the vector first and then hands
// it to Release, so the table does not hold an ad that is being torn down.
constexpr const char* kTestDevice = "SIMULATOR";
// The reward amount is a double: as many fraction digits as it has, up to what one holds.
constexpr int kRewardFractionDigits = 15;

// Plain, case-sensitive substring match: "banner" matches both "banner_top" and "main_banner". An
// empty fragment matches every key.
bool Contains(const std::string& key, const std::string& fragment) {
  return key.find(fragment) != std::string::npos;
}

}  // namespace

AdMobApi::AdMobApi(MonetizationManager::IBaseProvider& adProvider)
    : BaseApi(adProvider), m_sdk(MobileAdsSdk::Create()) {
  if (m_sdk) {
    m_sdk->SetiOSAppPauseOnBackground(true);
    // The provider may have no manager; the SDK is then started with an unset application id.
    const MonetizationManager::Manager* manager = AdProvider().MonetizationManager();
    m_sdk->Initialize(manager ? manager->AppId() : std::nullopt);
  }
  AdProvider().AddTestDevice(kTestDevice);
}

AdMobApi::~AdMobApi() {
  // Expires the weak pointers held by the event callbacks and by a running Report before anything
  // is torn down. If a handler destroys the adapter, Report sees this on return and touches no
  // member.
  m_alive.reset();
  std::vector<Instance> all = std::move(AdMobAds);
  for (Instance& instance : all) Release(instance);
}

void AdMobApi::Register() {
  MonetizationManager::ApiRegistry::Register(kClassName,
                                             [](MonetizationManager::IBaseProvider& provider) {
                                               return std::make_unique<AdMobApi>(provider);
                                             });
}

void AdMobApi::Show(const std::string& instanceName) {
  IAdMobAds* target = nullptr;
  for (const Instance& instance : AdMobAds) {
    // Entries without an ad are skipped, so they cannot hide a later match that can be shown.
    if (instance.ad && Contains(instance.key, instanceName)) {
      target = instance.ad.get();
      break;
    }
  }
  if (target) target->Show();
}

void AdMobApi::Load(const Banner& banner, const std::string& instanceName, Handler handle) {
  // Refused before RemoveInstance, so an ad already up under this key stays. The handler runs
  // inside this call, unlike for SDK events.
  if (banner.Type == Banner::BannerType::Native) {
    if (handle) handle(EventEnum::OnAdFailedToLoad, "Native not supported");
    return;
  }
  RemoveInstance(instanceName);
  // Each Load uses up a fresh number. If "top" is loaded as 1 and again as 2, events bound to 1 no
  // longer match the entry.
  Instance instance{instanceName, GetInterface(banner), m_nextGeneration++};
  if (instance.ad) {
    instance.ad->SetInstanceKey(instanceName);
    Subscribe(instance, handle);
  }
  // Taken before the move, which empties instance.ad but leaves the ad object at the same address.
  IAdMobAds* ad = instance.ad.get();
  // Stored before LoadAd, because Report drops events whose entry is not in the table. An entry
  // without an ad is stored too, and InstanceKeys lists it.
  AdMobAds.push_back(std::move(instance));
  if (ad) ad->LoadAd(CreateAdRequest());
}

void AdMobApi::Hide() {
  std::vector<Instance> all = std::move(AdMobAds);
  AdMobAds.clear();
  for (Instance& instance : all) Release(instance);
}

void AdMobApi::Hide(const std::string& str) {
  std::vector<Instance> hidden;
  // The stable form keeps the surviving ads in load order, which Show depends on. With keys a1,
  // b1, a2, Hide("a") leaves b1 in front and moves a1 and a2 behind `keep`.
  auto keep = std::stable_partition(AdMobAds.begin(), AdMobAds.end(),
                                    [&](const Instance& i) { return !Contains(i.key, str); });
  std::move(keep, AdMobAds.end(), std::back_inserter(hidden));
  AdMobAds.erase(keep, AdMobAds.end());
  for (Instance& instance : hidden) Release(instance);
}

std::vector<std::string> AdMobApi::InstanceKeys() const {
  std::vector<std::string> keys;
  for (const Instance& instance : AdMobAds) keys.push_back(instance.key);
  return keys;
}

// The device list is read anew for each request, so devices added to the provider later count from
// the next load.
AdRequest AdMobApi::CreateAdRequest() const { return AdRequest{AdProvider().TestDevices()}; }

std::unique_ptr<IAdMobAds> AdMobApi::GetInterface(const Banner& banner) {
  if (!m_sdk) return nullptr;
  const std::string adUnitId = banner.BannerID.value_or(std::string());
  switch (banner.Type) {
    case Banner::BannerType::Banner:
      return m_sdk->CreateBannerView(adUnitId, AdSize::SmartBanner,
                                     static_cast<std::int32_t>(banner.Position));
    case Banner::BannerType::Interstitial:
      return m_sdk->CreateInterstitialAd(adUnitId);
    // Every type other than Banner and Interstitial becomes a rewarded ad; Load has already turned
    // Native away.
    default:
      return m_sdk->CreateRewardedAd(adUnitId);
  }
}

// Compares the whole key, unlike Hide: replacing "top" must not remove "top_2".
void AdMobApi::RemoveInstance(const std::string& instanceName) {
  auto it = std::find_if(AdMobAds.begin(), AdMobAds.end(),
                         [&](const Instance& i) { return i.key == instanceName; });
  if (it == AdMobAds.end()) return;
  Instance instance = std::move(*it);
  AdMobAds.erase(it);
  Release(instance);
}

void AdMobApi::Subscribe(Instance& instance, const Handler& handle) {
  IAdMobAds& ad = *instance.ad;
  // Each event carries what identifies its ad; the adapter itself is reached only while alive.
  auto bind = [this, alive = std::weak_ptr<int>(m_alive), key = instance.key,
               generation = instance.generation, handle](EventEnum eventName, bool removeAfter) {
    return [=, this](const std::string& msg) {
      // Must come before any use of `this`, which may be gone by now. The callback holds only a
      // weak pointer, so it does not keep the flag alive itself.
      if (alive.expired()) return;
      Report(key, generation, handle, eventName, msg, removeAfter);
    };
  };
  auto plain = [](auto report) { return [report] { report(std::string()); }; };

  // The token positions 0 to 6 are a contract with Release, which unsubscribes by the same index.
  // Failed load, close and failed show pass true and so end the ad; a reward passes false, so the
  // ad stays in the table until one of those arrives.
  instance.tokens[0] = ad.AddOnAdLoaded(plain(bind(EventEnum::OnAdLoaded, false)));
  instance.tokens[1] = ad.AddOnAdFailedToLoad(
      [report = bind(EventEnum::OnAdFailedToLoad, true)](const AdError& e) { report(e.Message); });
  instance.tokens[2] = ad.AddOnAdOpening(plain(bind(EventEnum::OnAdOpened, false)));
  instance.tokens[3] = ad.AddOnAdClosed(plain(bind(EventEnum::OnAdClosed, true)));
  instance.tokens[4] =
      ad.AddOnAdLeavingApplication(plain(bind(EventEnum::OnAdLeftApplication, false)));
  // The show error's text is not passed on: the caller hears only that the show failed.
  instance.tokens[5] = ad.AddOnAdFailedToShow([report = bind(EventEnum::OnAdFailedToShow, true)](
                                                  const AdError&) { report(std::string()); });
  instance.tokens[6] =
      ad.AddOnUserEarnedReward([report = bind(EventEnum::OnEarnedReward, false)](const Reward& r) {
        report(r.Type + ":" +
               BaseService::Utils::Culture::FormatPattern(r.Amount, kRewardFractionDigits));
      });
}

bool AdMobApi::IsCurrent(const std::string& key, std::uint64_t generation) const {
  return std::any_of(AdMobAds.begin(), AdMobAds.end(),
                     [&](const Instance& i) { return i.key == key && i.generation == generation; });
}

void AdMobApi::Report(const std::string& key, std::uint64_t generation, const Handler& handle,
                      EventEnum eventName, const std::string& msg, bool removeAfter) {
  if (!IsCurrent(key, generation)) return;
  // A local copy, since m_alive itself cannot be read once the handler has destroyed the adapter.
  std::weak_ptr<int> alive = m_alive;
  // The handler may hide, reload or drop the whole provider; the removal afterwards only
  // applies to this same ad, and only if the adapter is still there.
  if (handle) handle(eventName, msg);
  // The expiry test must stay first, as IsCurrent reads the table. If the handler for a closed
  // "top" of generation 1 loads "top" again as 2, IsCurrent("top", 1) is false and the new ad
  // survives.
  if (alive.expired() || !removeAfter || !IsCurrent(key, generation)) return;
  RemoveInstance(key);
}

// Unsubscribes before Destroy, so teardown cannot reach the handler. Clearing the pointer makes a
// second call do nothing.
void AdMobApi::Release(Instance& instance) {
  if (!instance.ad) return;
  IAdMobAds& ad = *instance.ad;
  ad.RemoveOnAdLoaded(instance.tokens[0]);
  ad.RemoveOnAdFailedToLoad(instance.tokens[1]);
  ad.RemoveOnAdOpening(instance.tokens[2]);
  ad.RemoveOnAdClosed(instance.tokens[3]);
  ad.RemoveOnAdLeavingApplication(instance.tokens[4]);
  ad.RemoveOnAdFailedToShow(instance.tokens[5]);
  ad.RemoveOnUserEarnedReward(instance.tokens[6]);
  ad.Destroy();
  instance.ad.reset();
}

}  // namespace ads_adapter
