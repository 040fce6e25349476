// A linear scan over a handful of entries beats any map at this size.
#include "game/persistence/DerivedKeyCache.h"

#include <algorithm>

namespace game {

// Answers repeat requests for a derived key by comparing the password and salt bytes of the held
// entries, with one mutex around each operation. Find and Put share a counter that stamps an entry
// on every hit or store, and once the capacity is reached the entry with the lowest stamp gives
// way to a new pair. A requested capacity of 0 becomes 1, so a full cache has an entry to replace.
DerivedKeyCache::DerivedKeyCache(size_t capacity) : m_capacity(std::max<size_t>(capacity, 1)) {}

std::optional<DesKey> DerivedKeyCache::Find(std::string_view password,
                                            std::span<const uint8_t> salt) {
  std::lock_guard lock(m_mutex);
  for (Entry& e : m_entries) {
    if (e.password == password &&
        std::equal(e.salt.begin(), e.salt.end(), salt.begin(), salt.end())) {
      // A hit counts as a use. With room for two, storing A (stamp 1) and B (2) and then finding A
      // (3) makes the next new pair replace B.
      e.lastUse = ++m_clock;
      return e.key;
    }
  }
  return std::nullopt;
}

void DerivedKeyCache::Put(std::string_view password, std::span<const uint8_t> salt,
                          const DesKey& key) {
  std::lock_guard lock(m_mutex);
  for (Entry& e : m_entries) {
    if (e.password == password &&
        std::equal(e.salt.begin(), e.salt.end(), salt.begin(), salt.end())) {
      e.key = key;
      e.lastUse = ++m_clock;
      return;
    }
  }
  Entry fresh{std::string(password), std::vector<uint8_t>(salt.begin(), salt.end()), key,
              ++m_clock};
  if (m_entries.size() < m_capacity) {
    m_entries.push_back(std::move(fresh));
    return;
  }
  auto oldest =
      std::min_element(m_entries.begin(), m_entries.end(),
                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  *oldest = std::move(fresh);
}

void DerivedKeyCache::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

size_t DerivedKeyCache::Size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace game
