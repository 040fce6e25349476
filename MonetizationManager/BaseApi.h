// The common base of ad-network adapters: each keeps a back reference to the provider that made it.
#pragma once
#include "MonetizationManager/IBaseApi.h"

namespace MonetizationManager {

class IBaseProvider;

/// An adapter made by a provider's adapter selection, with that provider as its only argument.
class BaseApi : public IBaseApi {
 public:
  /// The provider that created this adapter; it outlives the adapter, which it owns.
  IBaseProvider& AdProvider() const { return *m_adProvider; }

  /// The adapter operations every network implements (see IBaseApi).
  void Show(const std::string& instanceName) override = 0;
  void Load(const Configuration::Banner& banner, const std::string& instanceName,
            Handler handle) override = 0;
  void Hide() override = 0;
  void Hide(const std::string& str) override = 0;

 protected:
  /// Remembers `adProvider` (not owned).
  explicit BaseApi(IBaseProvider& adProvider) : m_adProvider(&adProvider) {}

 private:
  IBaseProvider* m_adProvider;
};

}  // namespace MonetizationManager
