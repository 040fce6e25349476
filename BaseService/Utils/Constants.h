// The service library's shared constants: messages, the built-in endpoints and HTTP logins of the
// two web services, the validation patterns and the date formats.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "BaseService/Utils/CompiledPattern.h"

namespace BaseService::Utils {

/// Process-wide constants, in the order the library has always listed them. Endpoints and
/// passwords are build settings that the environment may override, so they are read at each call
/// rather than frozen at start-up; the patterns are compiled on first use and then shared.
class Constants {
 public:
  Constants() = delete;

  /// HTTP authentication schemes a web-service credential may use; 10 so that an unset value is no
  /// member.
  enum class NetworkCredentialAuthentificationType : std::int32_t { Basic = 10 };

  /// Message of a missing secret (kept for callers of the library; the game uses none).
  static constexpr std::string_view SecredMessageRequired = "Secret Message Required!";
  /// Name of the secret message field.
  static constexpr std::string_view SecredMessage = "secretMessage";
  /// Built-in password of the authenticated-encryption utility (22 letters and digits); a build
  /// setting, PAILTAP_ENCRYPTED_AUTH_PASSWORD. Never log it.
  static std::string PassForEncryptedAuthentication();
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
  /// "[^0-9-]": any character other than an ASCII digit or a minus sign.
  static const CompiledPattern& NotIntPattern();
  /// "^-[0-9]+$|^[0-9]+$": a minus sign and digits, or digits only.
  static const CompiledPattern& IntPattern();
  /// The shape of a mail address (word characters in the Unicode sense).
  static const CompiledPattern& IsEmail();
  /// Day text: "dd.MM.yyyy", the dots literal.
  static constexpr std::string_view DateFormat = "dd.MM.yyyy";
  /// Day and time text: "dd.MM.yyyy HH:mm:ss", the colons standing for the culture's time
  /// separator.
  static constexpr std::string_view DateTimeFormat = "dd.MM.yyyy HH:mm:ss";
  /// Universal time stamp: every separator quoted, so always year-month-dayThh:mm:ss.fffZ.
  static constexpr std::string_view UniversalDateTimeFormat =
      "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fff'Z'";
};

/// The member name of an authentication scheme ("Basic"); empty for a value that names no member.
const char* ToString(Constants::NetworkCredentialAuthentificationType type);

}  // namespace BaseService::Utils
