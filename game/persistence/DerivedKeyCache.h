// Remembers the DES keys derived from (password, salt), because each derivation costs 555 rounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/persistence/PrefsCipher.h"

namespace game {

/// A small least-recently-used map from (password, salt bytes) to the derived key. Thread-safe.
class DerivedKeyCache {
 public:
  /// Keeps at most `capacity` keys; a stored value with a foreign salt must not flush the game's
  /// own.
  explicit DerivedKeyCache(size_t capacity = 8);
  /// The key remembered for this pair, if any.
  std::optional<DesKey> Find(std::string_view password, std::span<const uint8_t> salt);
  /// Remembers a key, dropping the least recently used one when full.
  void Put(std::string_view password, std::span<const uint8_t> salt, const DesKey& key);
  /// Forgets every key.
  void Clear();
  /// Number of keys held.
  size_t Size() const;

 private:
  struct Entry {
    std::string password;
    std::vector<uint8_t> salt;
    DesKey key;
    uint64_t lastUse;
  };
  mutable std::mutex m_mutex;
  size_t m_capacity;
  uint64_t m_clock = 0;
  std::vector<Entry> m_entries;
};

}  // namespace game
