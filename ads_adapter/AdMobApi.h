// The adapter for the AdMob network: placements become live SDK ad objects kept under the
// provider's instance keys, with their events passed on to the caller's handler.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MonetizationManager/BaseApi.h"
#include "ads_adapter/IAdMobAds.h"
#include "ads_adapter/IMobileAds.h"

namespace ads_adapter {

/// The AdMob adapter. Main thread only; the SDK's events arrive there through the poster the
/// installed SDK was given (see MobileAdsSdk).
class AdMobApi : public MonetizationManager::BaseApi {
 public:
  /// The name the provider's adapter selection matches the configured network against.
  static constexpr const char* kClassName = "AdMobApi";

  /// Starts an SDK instance from the installed factory for the provider's application id and
  /// adds the test device "SIMULATOR" to the provider. Without an installed SDK no ad is made.
  explicit AdMobApi(MonetizationManager::IBaseProvider& adProvider);
  /// Destroys every ad still up; nothing is reported.
  ~AdMobApi() override;
  AdMobApi(const AdMobApi&) = delete;
  AdMobApi& operator=(const AdMobApi&) = delete;

  /// Registers this class with the provider's adapter registry (once, at start-up).
  static void Register();

  /// Shows the first ad whose key contains `instanceName`; Load replaces an ad under the same
  /// key and refuses `Native`; Hide destroys (every ad, or those whose key contains `str`).
  void Show(const std::string& instanceName) override;
  void Load(const MonetizationManager::Configuration::Banner& banner,
            const std::string& instanceName, Handler handle) override;
  void Hide() override;
  void Hide(const std::string& str) override;

  /// The keys of the ads in the table, in table order.
  std::vector<std::string> InstanceKeys() const;

 private:
  struct Instance {
    std::string key;
    std::unique_ptr<IAdMobAds> ad;  // null when the SDK could not make one
    std::uint64_t generation = 0;   // tells this ad's events from those of one it replaced
    std::array<IAdMobAds::Token, 7> tokens{};
  };

  AdRequest CreateAdRequest() const;
  std::unique_ptr<IAdMobAds> GetInterface(const MonetizationManager::Configuration::Banner& banner);
  void RemoveInstance(const std::string& instanceName);

  void Subscribe(Instance& instance, const Handler& handle);
  bool IsCurrent(const std::string& key, std::uint64_t generation) const;
  void Report(const std::string& key, std::uint64_t generation, const Handler& handle,
              EventEnum eventName, const std::string& msg, bool removeAfter);
  static void Release(Instance& instance);

  std::unique_ptr<IMobileAds> m_sdk;
  std::vector<Instance> AdMobAds;  // insertion order: the order Show picks from
  std::uint64_t m_nextGeneration = 1;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // events check it before use
};

}  // namespace ads_adapter
