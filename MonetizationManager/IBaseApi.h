// The interface every ad-network adapter offers the provider, with the ad events it reports back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "BaseService/Configuration/Config.h"

namespace MonetizationManager {

/// The configuration model the layer reads placements and ids from.
namespace Configuration = BaseService::Configuration;

/// One ad network's adapter: turns placements into live ads under instance keys.
class IBaseApi {
 public:
  /// The ad events reported to a caller's handler (reached as `BaseApi::EventEnum` too).
  enum class EventEnum : std::int32_t {
    OnAdLoaded = 0,
    OnAdFailedToLoad = 1,
    OnAdOpened = 2,
    OnAdClosed = 3,
    OnAdLeftApplication = 4,
    OnAdFailedToShow = 5,
    OnEarnedReward = 6,
  };
  /// How ad events reach a caller (reached as `BaseProvider::Handler` too). An empty function
  /// is "no handler": nothing is reported.
  using Handler = std::function<void(EventEnum eventName, const std::string& msg)>;

  virtual ~IBaseApi() = default;

  /// Starts loading `banner` under the key `instanceName`, replacing an ad under the same key.
  virtual void Load(const Configuration::Banner& banner, const std::string& instanceName,
                    Handler handle) = 0;
  /// Shows the first ad whose key contains `instanceName`.
  virtual void Show(const std::string& instanceName) = 0;
  /// Destroys every ad.
  virtual void Hide() = 0;
  /// Destroys every ad whose key contains `str`.
  virtual void Hide(const std::string& str) = 0;
};

}  // namespace MonetizationManager
