// The building blocks of the preference cipher: Base64, the password-based DES key, DES-CBC.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// An 8-byte DES key.
using DesKey = std::array<uint8_t, 8>;

/// A value, or the description of why there is none.
template <typename T>
struct CipherResult {
  std::optional<T> value;
  std::string error;  ///< set when value is empty
  static CipherResult Fail(std::string why) { return CipherResult{std::nullopt, std::move(why)}; }
  static CipherResult Ok(T v) { return CipherResult{std::move(v), {}}; }
};

/// Stateless cipher primitives; DES comes from a library context of our own with the legacy
/// provider, so nothing else in the process gets legacy algorithms by accident.
class PrefsCipher {
 public:
  /// Standard Base64 (RFC 4648 alphabet, padded, one line).
  static std::string Base64Encode(std::span<const uint8_t> bytes);
  /// Decodes Base64 the way the stored format was first written: blanks (space, tab, CR, LF) are
  /// skipped, the length must be a multiple of four and '=' may only end the text.
  static std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

  /// First 8 bytes of PBKDF2-HMAC-SHA1 over the password's bytes; the salt must be at least 8
  /// bytes.
  static CipherResult<DesKey> DeriveKey(std::string_view password, std::span<const uint8_t> salt,
                                        int iterations);

  /// Whether `key` is one of DES's 4 weak or 12 semi-weak keys, parity bits ignored.
  static bool IsWeakKey(const DesKey& key);

  /// DES-CBC with PKCS #7 padding; refuses weak keys and IVs shorter than 8 bytes (extra bytes
  /// ignored).
  static CipherResult<std::vector<uint8_t>> Encrypt(const DesKey& key, std::span<const uint8_t> iv,
                                                    std::span<const uint8_t> plain);
  /// The reverse; fails on a ciphertext that is empty, not whole blocks, or badly padded.
  static CipherResult<std::vector<uint8_t>> Decrypt(const DesKey& key, std::span<const uint8_t> iv,
                                                    std::span<const uint8_t> cipher);

  /// `bytes` as valid UTF-8: each ill-formed sequence becomes U+FFFD.
  static std::string ToValidUtf8(std::string_view bytes);
  /// Whether `bytes` is well-formed UTF-8 (so ToValidUtf8 would leave it as it is).
  static bool IsValidUtf8(std::string_view bytes);
};

}  // namespace game
