// The adapter classes the provider can choose from, each under its class name, in registration
// order.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MonetizationManager/IBaseApi.h"

namespace MonetizationManager {

class IBaseProvider;

/// Process-wide list of adapter factories. Adapters live in libraries above this one, so each
/// registers itself at start-up (a static initializer in a static library could be dropped by
/// the linker, and with it the adapter).
class ApiRegistry {
 public:
  /// Makes one adapter for the provider that asks.
  using Factory = std::function<std::unique_ptr<IBaseApi>(IBaseProvider& adProvider)>;
  /// One registered class.
  struct Entry {
    std::string className;  ///< matched against the configured network's name
    Factory factory;        ///< constructs the class
  };

  ApiRegistry() = delete;

  /// Appends `className`; a class already registered keeps its place and takes `factory`.
  static void Register(std::string className, Factory factory);
  /// Removes `className`; unknown names are ignored.
  static void Unregister(const std::string& className);
  /// The registered classes in registration order (a copy, so a factory may register more).
  static std::vector<Entry> Entries();
};

}  // namespace MonetizationManager
