// An adapter that only records what the provider asks of it, and a fixture that installs a
// configuration document and registers the recorder as an AdMob adapter.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"
#include "MonetizationManager/ApiRegistry.h"
#include "MonetizationManager/AppProvider.h"
#include "MonetizationManager/BaseApi.h"

namespace MonetizationManager::testing {

using Platform = Configuration::MonetizationProvider::Platform;
using Type = Configuration::Banner::BannerType;
using Position = Configuration::Banner::BannerPosition;
using Event = Configuration::Banner::BannerEvent;
using EventEnum = BaseApi::EventEnum;

/// One call the provider made on its adapter.
struct ApiCall {
  ApiCall(std::string op, std::string arg, std::optional<Configuration::Banner> placement = {})
      : op(std::move(op)), arg(std::move(arg)), placement(std::move(placement)) {}
  std::string op;                                  ///< "Load", "Show", "Hide"
  std::string arg;                                 ///< instance key or fragment; "" for Hide()
  std::optional<Configuration::Banner> placement;  ///< for Load
  bool operator==(const ApiCall&) const = default;
};

/// Records every call; its constructor notes what the provider offered it at that moment.
class RecordingAdMobApi : public BaseApi {
 public:
  static constexpr const char* kDevice = "recorder-device";

  explicit RecordingAdMobApi(IBaseProvider& provider) : BaseApi(provider) {
    appIdAtConstruction = provider.MonetizationManager()->AppId();
    devicesAtConstruction = provider.TestDevices();
    provider.AddTestDevice(kDevice);
  }

  void Show(const std::string& instanceName) override { calls.push_back({"Show", instanceName}); }
  void Load(const Configuration::Banner& banner, const std::string& instanceName,
            Handler handle) override {
    calls.push_back({"Load", instanceName, banner});
    lastHandler = std::move(handle);
  }
  void Hide() override { calls.push_back({"Hide", ""}); }
  void Hide(const std::string& str) override { calls.push_back({"Hide", str}); }

  std::vector<ApiCall> calls;
  Handler lastHandler;
  std::optional<std::string> appIdAtConstruction;
  std::vector<std::string> devicesAtConstruction;
};

/// The reports a handler received.
struct Reports {
  std::vector<std::pair<EventEnum, std::string>> received;
  BaseProvider::Handler Handler() {
    return [this](EventEnum e, const std::string& msg) { received.emplace_back(e, msg); };
  }
};

/// A document with `showAds`, the network `provider` and the MonetizationProvider children.
inline std::string Document(bool showAds, const std::string& monetization,
                            const std::string& provider = "AdMob") {
  return std::string("<AppConfig><GameInfo><ShowAds>") + (showAds ? "true" : "false") +
         "</ShowAds></GameInfo><AdsInfo><AdProvider>" + provider +
         "</AdProvider></AdsInfo><MonetizationProvider>" + monetization +
         "</MonetizationProvider></AppConfig>";
}

/// Makes `xml` the current configuration.
inline void UseConfiguration(const std::string& xml) {
  Configuration::AppConfig::SetCurrentConfig(
      std::make_unique<const Configuration::Config>(std::string_view(xml)));
}

/// Each test starts from its own document, with the recorder as the only registered adapter.
class MonetizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiRegistry::Register("RecordingAdMobApi", [](IBaseProvider& provider) {
      return std::make_unique<RecordingAdMobApi>(provider);
    });
  }
  void TearDown() override {
    ApiRegistry::Unregister("RecordingAdMobApi");
    Configuration::AppConfig::ResetForTesting();
    Manager::SetPlatform(Platform::None);
  }
  /// The provider's adapter as the recorder; null when another (or none) was selected.
  static RecordingAdMobApi* Recorder(IBaseProvider& provider) {
    return dynamic_cast<RecordingAdMobApi*>(provider.ApiProvider());
  }
};

}  // namespace MonetizationManager::testing
