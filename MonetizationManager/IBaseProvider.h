// The provider interface the game talks to: load a placement by event and type, hide by key parts.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MonetizationManager/IBaseApi.h"
#include "MonetizationManager/Manager.h"

namespace MonetizationManager {

/// What the game asks of the ads layer. Main thread only.
class IBaseProvider {
 public:
  /// How ad events reach a caller; an empty function is "no handler".
  using Handler = IBaseApi::Handler;

  virtual ~IBaseProvider() = default;

  /// The manager that answers ids and placements; null only if a caller set it so.
  virtual Manager* MonetizationManager() const = 0;
  /// Replaces (and owns) the manager.
  virtual void SetMonetizationManager(std::unique_ptr<Manager> manager) = 0;
  /// The ad-network adapter; null when no adapter matched the configured network.
  virtual IBaseApi* ApiProvider() const = 0;
  /// Replaces (and owns) the adapter.
  virtual void SetApiProvider(std::unique_ptr<IBaseApi> apiProvider) = 0;
  /// The test-device ids every ad request carries, in the order they were added.
  virtual const std::vector<std::string>& TestDevices() const = 0;

  /// Appends one test-device id (duplicates stay).
  virtual void AddTestDevice(const std::string& testDeviceID) = 0;
  /// Appends each id in order.
  virtual void AddTestDevice(const std::vector<std::string>& listTestDeviceID) = 0;
  /// Appends, in the map's order, each id whose platform is the process-wide `Manager::Platform`.
  virtual void AddTestDevice(
      const std::map<std::string, Configuration::MonetizationProvider::Platform>&
          listTestDeviceID) = 0;

  /// Shows the first ad whose key contains `instanceName`, taken as it is.
  virtual void Show(const std::string& instanceName) = 0;
  /// Loads the placement configured for `bannerEvent` and `bannerType` under `uniqueName`;
  /// without one, reports (`OnAdFailedToLoad`, "Banner not found") to `handle`.
  virtual void Load(Configuration::Banner::BannerType bannerType,
                    Configuration::Banner::BannerEvent bannerEvent, const std::string& uniqueName,
                    Handler handle) = 0;
  /// Destroys every ad.
  virtual void Hide() = 0;
  /// Destroys every ad of `bannerType` (and any whose unique name is the type's name).
  virtual void Hide(Configuration::Banner::BannerType bannerType) = 0;
  /// Destroys every ad at `bannerPosition` (and any whose unique name is the position's name).
  virtual void Hide(Configuration::Banner::BannerPosition bannerPosition) = 0;
  /// Destroys every ad loaded under `uniqueName`.
  virtual void Hide(const std::string& uniqueName) = 0;
};

}  // namespace MonetizationManager
