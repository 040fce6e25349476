// Opening a web page in the user's browser.
#pragma once
#include <string>

namespace engine {

/// The user's web browser.
class Browser {
 public:
  /// Opens an http or https address in the user's browser, without a shell. Returns false when
  /// the address is refused (another scheme, control characters) or the opener could not start.
  static bool Open(const std::string& url);
};

}  // namespace engine
