// The password hash the client service expects in place of the account password.
#pragma once
#include <string>
#include <string_view>

namespace BaseService::WebServices {

/// Hashing of account passwords for the client-service requests.
class MD5Hash {
 public:
  MD5Hash() = delete;

  /// MD5 of the text reduced to ASCII (every other character, and every byte that is not
  /// valid UTF-8, becomes one '?'), as 32 lower-case hexadecimal digits.
  static std::string GetMD5hashFromString(std::string_view input);
};

}  // namespace BaseService::WebServices
