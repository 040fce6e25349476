// Fixed windows from the first failure; expired entries go first when a table is full.
#include "server/LoginThrottle.h"

#include <algorithm>

namespace server {

LoginThrottle::LoginThrottle(Limits limits, std::function<Clock::time_point()> now)
    : m_limits(limits), m_now(std::move(now)) {}

bool LoginThrottle::Over(Table& table, const std::string& key, Clock::time_point now) {
  const auto it = table.find(key);
  if (it == table.end()) return false;
  if (now - it->second.since >= m_limits.window) {
    table.erase(it);
    return false;
  }
  return it->second.failures >= m_limits.maxFailures;
}

void LoginThrottle::Count(Table& table, const std::string& key, Clock::time_point now) {
  auto it = table.find(key);
  if (it != table.end() && now - it->second.since >= m_limits.window) {
    it->second = Entry{0, now};
  }
  if (it == table.end()) {
    if (table.size() >= m_limits.maxTracked) {
      std::erase_if(table, [&](const auto& e) { return now - e.second.since >= m_limits.window; });
      if (table.size() >= m_limits.maxTracked) {
        // A flood of new names must not push out an account under attack: the entry that goes is
        // one with the fewest failures.
        auto least = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
          return a.second.failures < b.second.failures;
        });
        table.erase(least);
      }
    }
    it = table.emplace(key, Entry{0, now}).first;
  }
  ++it->second.failures;
}

bool LoginThrottle::Blocked(const std::string& account, const std::string& address) {
  std::lock_guard lock(m_mutex);
  const auto now = m_now();
  const bool a = Over(m_accounts, account, now);
  const bool b = Over(m_addresses, address, now);
  return a || b;
}

void LoginThrottle::Failed(const std::string& account, const std::string& address) {
  std::lock_guard lock(m_mutex);
  const auto now = m_now();
  Count(m_accounts, account, now);
  Count(m_addresses, address, now);
}

void LoginThrottle::Succeeded(const std::string& account) {
  std::lock_guard lock(m_mutex);
  m_accounts.erase(account);
}

}  // namespace server
