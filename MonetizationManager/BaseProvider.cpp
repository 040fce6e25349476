// Requests become substring keys for the adapter; the placement lookup is the manager's.
#include "MonetizationManager/BaseProvider.h"

#include "MonetizationManager/ApiRegistry.h"

namespace MonetizationManager {

// Builds a manager and then an adapter from the registry, and turns show, load and hide requests
// into calls on that adapter. A load asks the manager for a placement, joins name, type and
// position into a key, and hands both on; the hide forms with an argument pass one delimited piece
// of such a key. The manager has to exist before the adapter is chosen, since it names the
// network.
BaseProvider::BaseProvider(Configuration::MonetizationProvider::Platform platform)
    : m_monetizationManager(std::make_unique<Manager>(platform)) {
  InitializeApiProvider();
}

// The adapter goes first: its ads may still call back into this provider while they go.
BaseProvider::~BaseProvider() { m_apiProvider.reset(); }

Manager* BaseProvider::MonetizationManager() const { return m_monetizationManager.get(); }

// Only later lookups use the new manager; the adapter already chosen stays, even if the new
// manager names another network.
void BaseProvider::SetMonetizationManager(std::unique_ptr<Manager> manager) {
  m_monetizationManager = std::move(manager);
}

IBaseApi* BaseProvider::ApiProvider() const { return m_apiProvider.get(); }

// The previous adapter is destroyed here, so a pointer obtained earlier from ApiProvider() dangles
// afterwards.
void BaseProvider::SetApiProvider(std::unique_ptr<IBaseApi> apiProvider) {
  m_apiProvider = std::move(apiProvider);
}

const std::vector<std::string>& BaseProvider::TestDevices() const { return _testDevices; }

void BaseProvider::AddTestDevice(const std::string& testDeviceID) {
  _testDevices.push_back(testDeviceID);
}

void BaseProvider::AddTestDevice(const std::vector<std::string>& listTestDeviceID) {
  _testDevices.insert(_testDevices.end(), listTestDeviceID.begin(), listTestDeviceID.end());
}

void BaseProvider::AddTestDevice(
    const std::map<std::string, Configuration::MonetizationProvider::Platform>& listTestDeviceID) {
  // This is the process-wide value, which a manager constructed later may have changed since this
  // provider was built.
  const auto platform = Manager::Platform();
  for (const auto& [id, idPlatform] : listTestDeviceID) {
    if (idPlatform == platform) _testDevices.push_back(id);
  }
}

void BaseProvider::Show(const std::string& instanceName) {
  if (m_apiProvider) m_apiProvider->Show(instanceName);
}

void BaseProvider::Load(Configuration::Banner::BannerType bannerType,
                        Configuration::Banner::BannerEvent bannerEvent,
                        const std::string& uniqueName, Handler handle) {
  // No adapter for the configured network: nothing to load with and nothing to report.
  if (!m_apiProvider) return;
  std::optional<Configuration::Banner> placement;
  if (m_monetizationManager)
    placement = m_monetizationManager->GetBannerForEvent(bannerEvent, bannerType);
  // Also reached with a null manager, with ads switched off or without an application id. The
  // handler then runs before Load returns.
  if (!placement) {
    if (handle) handle(IBaseApi::EventEnum::OnAdFailedToLoad, "Banner not found");
    return;
  }
  // The placement is a local, so the reference is valid only during this call. The position in the
  // key comes from the configuration.
  m_apiProvider->Load(*placement, InstanceKey(uniqueName, placement->Type, placement->Position),
                      std::move(handle));
}

void BaseProvider::Hide() {
  if (m_apiProvider) m_apiProvider->Hide();
}

void BaseProvider::Hide(Configuration::Banner::BannerType bannerType) {
  if (m_apiProvider) m_apiProvider->Hide("_" + Configuration::ToString(bannerType) + "_");
}

void BaseProvider::Hide(Configuration::Banner::BannerPosition bannerPosition) {
  if (m_apiProvider) m_apiProvider->Hide("_" + Configuration::ToString(bannerPosition) + "_");
}

// The delimiters keep "shop" from matching a key that starts with "_shop2_".
void BaseProvider::Hide(const std::string& uniqueName) {
  if (m_apiProvider) m_apiProvider->Hide("_" + uniqueName + "_");
}

std::string BaseProvider::InstanceKey(const std::string& uniqueName,
                                      Configuration::Banner::BannerType type,
                                      Configuration::Banner::BannerPosition position) {
  return "_" + uniqueName + "_" + Configuration::ToString(type) + "_" +
         Configuration::ToString(position) + "_";
}

// If no class matches, an adapter already set stays in place.
void BaseProvider::InitializeApiProvider() {
  const std::string network =
      m_monetizationManager ? Configuration::ToString(m_monetizationManager->MonetizationProvider())
                            : std::string();
  // An empty name is found in every class name, so going on would build every registered adapter.
  if (network.empty()) return;
  // The loop walks a copy, so a class registered by a factory meanwhile is not visited. Each new
  // adapter is built before the one it replaces is destroyed.
  for (const ApiRegistry::Entry& entry : ApiRegistry::Entries()) {
    if (entry.className.find(network) == std::string::npos || !entry.factory) continue;
    // Each match is built in turn, as the selection always has, and the last one stays.
    m_apiProvider = entry.factory(*this);
  }
}

}  // namespace MonetizationManager
