// The provider behaviour shared by every platform: builds the manager, the test-device list and
// the adapter, and turns the game's requests into the adapter's instance keys.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MonetizationManager/IBaseProvider.h"

namespace MonetizationManager {

/// The provider base. Instance keys are "_" name "_" type "_" position "_", so every hide form
/// is one substring match on the adapter. With no adapter selected every call does nothing.
class BaseProvider : public IBaseProvider {
 public:
  ~BaseProvider() override;
  BaseProvider(const BaseProvider&) = delete;
  BaseProvider& operator=(const BaseProvider&) = delete;

  /// The IBaseProvider members, each as documented there.
  Manager* MonetizationManager() const override;
  void SetMonetizationManager(std::unique_ptr<Manager> manager) override;
  IBaseApi* ApiProvider() const override;
  void SetApiProvider(std::unique_ptr<IBaseApi> apiProvider) override;
  const std::vector<std::string>& TestDevices() const override;

  void AddTestDevice(const std::string& testDeviceID) override;
  void AddTestDevice(const std::vector<std::string>& listTestDeviceID) override;
  void AddTestDevice(const std::map<std::string, Configuration::MonetizationProvider::Platform>&
                         listTestDeviceID) override;
  void Show(const std::string& instanceName) override;
  void Load(Configuration::Banner::BannerType bannerType,
            Configuration::Banner::BannerEvent bannerEvent, const std::string& uniqueName,
            Handler handle) override;
  void Hide() override;
  void Hide(Configuration::Banner::BannerType bannerType) override;
  void Hide(Configuration::Banner::BannerPosition bannerPosition) override;
  void Hide(const std::string& uniqueName) override;

  /// The instance key of `uniqueName` for a placement of `type` at `position`.
  static std::string InstanceKey(const std::string& uniqueName,
                                 Configuration::Banner::BannerType type,
                                 Configuration::Banner::BannerPosition position);

 protected:
  /// Builds the manager for `platform`, then the empty test-device list, then the adapter: the
  /// adapter's constructor reads the application id and adds a test device, so it goes last.
  explicit BaseProvider(Configuration::MonetizationProvider::Platform platform);

  /// Constructs every registered adapter class whose name contains the configured network's
  /// name, in registration order; the last one stays. Called by the constructor, where C++
  /// dispatches to this class's own version: a subclass that chooses differently calls its
  /// version again from its own constructor.
  virtual void InitializeApiProvider();

 private:
  std::unique_ptr<Manager> m_monetizationManager;
  std::vector<std::string> _testDevices;
  std::unique_ptr<IBaseApi> m_apiProvider;
};

}  // namespace MonetizationManager
