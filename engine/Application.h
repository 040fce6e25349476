// Application-level facts and actions: which platform we run on, opening a web page.
#pragma once
#include <string>

#include "engine/SystemInfo.h"

namespace engine {

/// The running application.
class Application {
 public:
  /// The platform the game runs on (the host or a test may override it through SystemInfo).
  static PlatformKind Platform();
  /// Opens an http or https address in the user's browser, without a shell. Returns false when
  /// the address is refused (another scheme, control characters) or the opener could not start.
  static bool OpenInBrowser(const std::string& url);
};

}  // namespace engine
