// The service library's shared constants: the built-in endpoints and HTTP logins of the two web
// services.
#pragma once
#include <cstdint>
#include <string>

namespace BaseService::Utils {

/// Process-wide constants. Endpoints and passwords are build settings that the environment may
/// override, so they are read at each call rather than frozen at start-up.
class Constants {
 public:
  Constants() = delete;

  /// HTTP authentication schemes a web-service credential may use; 10 so that an unset value is no
  /// member.
  enum class NetworkCredentialAuthentificationType : std::int32_t { Basic = 10 };

  /// Default endpoint of the client service.
  static std::string ClientWebServiceUrl();
  /// Default endpoint of the product result service.
  static std::string ProductResulServiceUrl();
  /// Default HTTP user of the client service.
  static std::string ClientWebServiceUserName();
  /// Default HTTP password of the client service.
  static std::string ClientWebServicePassword();
  /// Default HTTP user of the product result service.
  static std::string UserProductServiceAuthentication();
  /// Default HTTP password of the product result service.
  static std::string PasswordProductServiceAuthentication();
};

/// The member name of an authentication scheme ("Basic"); empty for a value that names no member.
const char* ToString(Constants::NetworkCredentialAuthentificationType type);

}  // namespace BaseService::Utils
