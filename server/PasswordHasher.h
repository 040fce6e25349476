// The memory-hard hash the portal keeps in place of what a client proves its password with.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

/// Argon2id through libsodium. Each hash carries its own random salt and its cost, so a changed
/// cost applies to new hashes while old ones still verify.
class PasswordHasher {
 public:
  /// Cost of new hashes: passes over memory, and memory in KiB (libsodium's interactive level by
  /// default: 2 passes over 64 MiB).
  struct Cost {
    std::uint64_t passes = 2;
    std::uint64_t memoryKiB = 64 * 1024;
  };

  /// Throws std::runtime_error when libsodium cannot start or the cost is out of its range.
  explicit PasswordHasher(Cost cost);

  /// The stored form of `secret` (the MD5 text of a password, as the client sends it).
  [[nodiscard]] std::string Hash(std::string_view secret) const;
  /// True when `secret` is what `stored` was made from.
  [[nodiscard]] bool Verify(const std::string& stored, std::string_view secret) const;
  /// Spends the time of a Verify without a stored hash, so an unknown user name answers as slowly
  /// as a wrong password.
  void VerifyNothing(std::string_view secret) const;

  /// The cost from PAILTAP_PORTAL_HASH_PASSES and PAILTAP_PORTAL_HASH_MEMORY_KIB, else the default.
  static Cost CostFromSettings();

  /// The form in which the client proves a password: the MD5 text, in lower case.
  static std::string Normalized(std::string_view md5Text);

 private:
  Cost m_cost;
  std::string m_decoy;
};

}  // namespace server
