// The game's only road to persistent storage: every key and value enciphered before it is stored.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/PreferenceStore.h"
#include "game/persistence/PrefsCipher.h"

namespace game {

/// Static facade over the platform's preference store. A logical entry (K, V) is stored as
/// (Encrypt(K), Encrypt(V)); the enciphered text is Base64 of the salt bytes followed by the
/// DES-CBC/PKCS #7 ciphertext under a PBKDF2-HMAC-SHA1 key. Main thread only, like the store.
class EncryptedPrefs {
 public:
  EncryptedPrefs() = delete;

  /// When false, keys and values are stored as plain text.
  static inline std::atomic<bool> useSecure{true};
  /// Iteration count of the key derivation.
  static constexpr int Iterations = 555;

  /// Stores `value` under `key`, replacing an earlier value. A key or value that is not valid
  /// UTF-8 is refused (logged, nothing stored): mended, two different keys would meet in one entry.
  static void SetString(std::string_view key, std::string_view value);
  /// The text under `key`; "" when absent.
  static std::string GetString(std::string_view key);
  /// The text under `key`; `defaultValue` when absent.
  static std::string GetString(std::string_view key, std::string_view defaultValue);
  /// The stored, still enciphered value under `key`; "" when absent.
  static std::string GetRowString(std::string_view key);
  /// The stored, still enciphered value under `key`; Encrypt(defaultValue) when absent.
  static std::string GetRowString(std::string_view key, std::string_view defaultValue);
  /// Stores an integer as its text in the current culture.
  static void SetInt(std::string_view key, int32_t value);
  /// GetInt(key, 0, false).
  static int32_t GetInt(std::string_view key);
  /// The integer under `key`; `defaultValue` when absent or unreadable. `isDecrypt` has no effect.
  static int32_t GetInt(std::string_view key, int32_t defaultValue, bool isDecrypt);
  /// Stores a float as its general text (7 significant digits) in the current culture.
  static void SetFloat(std::string_view key, float value);
  /// GetFloat(key, 0, false).
  static float GetFloat(std::string_view key);
  /// The float under `key`; `defaultValue` when absent or unreadable. `isDecrypt` has no effect.
  static float GetFloat(std::string_view key, float defaultValue, bool isDecrypt);
  /// Whether an entry exists under `key`.
  static bool HasKey(std::string_view key);
  /// Removes the entry under `key`, if any.
  static void DeleteKey(std::string_view key);
  /// Removes every entry of the application's store, ours or not.
  static void DeleteAll();
  /// Asks the store to write pending changes to disk now.
  static void Save();
  /// Replaces password and salt; later operations use the new values.
  static void Initialize(const std::string& newPassword, const std::string& newSalt);

  // --- our additions ---

  /// The changes made while it is open reach the disk as one: after a crash all of them are
  /// stored or none (reads see them at once). Closed by Commit() or, failing that, destruction.
  class Batch {
   public:
    /// Opens the group.
    Batch() = default;
    /// Writes the group now; false when it reached memory only (it is retried whole later).
    bool Commit() { return m_batch.Commit(); }

   private:
    engine::PreferenceStore::Batch m_batch;
  };

  // --- tools, tests and benchmarks ---

  /// Every stored entry deciphered, in storage order (entries that are not ours come back as
  /// stored).
  static std::vector<std::pair<std::string, std::string>> Dump();
  /// Why the configured password and salt must not be used (an empty password, a salt under 8
  /// bytes, a pair that derives a weak DES key: each would leave the entries in plain text or
  /// enciphered under no secret at all); none when they are usable.
  static std::optional<std::string> ConfiguredSecretsProblem();
  /// Goes back to the configured password and salt (PAILTAP_PREFS_PASSWORD / PAILTAP_PREFS_SALT).
  static void ResetToConfigured();
  /// Turns the derived-key cache on or off (on by default; results are identical either way).
  static void SetKeyCacheEnabled(bool enabled);
  /// A replacement for the key derivation, so tests can reach keys no password would give in a
  /// lifetime of searching; an empty function restores PBKDF2. Clears the cache.
  using KeyDerivation =
      std::function<DesKey(std::string_view password, std::span<const uint8_t> salt)>;
  static void SetKeyDerivationForTesting(KeyDerivation derivation);

 private:
  /// strPassword, strSalt and hasSetPassword, replaced whole so a reader never sees half a change.
  struct Secrets;
  /// The secrets in force; a non-null `replacement` is installed first.
  static std::shared_ptr<const Secrets> Exchange(std::shared_ptr<const Secrets> replacement);
  static void CheckPasswordSet(const Secrets& s);
  static std::vector<uint8_t> GetIV(const Secrets& s);
  static std::string Encrypt(std::string_view strPlain, const Secrets& s);
  static std::string Decrypt(std::string_view strEncript, const Secrets& s);
};

}  // namespace game
