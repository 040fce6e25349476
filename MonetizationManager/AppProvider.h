// The provider the game builds for the platform it runs on.
#pragma once
#include "MonetizationManager/BaseProvider.h"

namespace MonetizationManager {

/// The concrete provider: the base behaviour for one platform.
class AppProvider : public BaseProvider {
 public:
  /// Builds the whole ads layer for `platform` (`None` off the phones).
  explicit AppProvider(Configuration::MonetizationProvider::Platform platform)
      : BaseProvider(platform) {}
};

}  // namespace MonetizationManager
