// Failed log-ins counted per account and per address, so guessing passwords gets slow.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace server {

/// After `maxFailures` failed log-ins within `window`, further log-ins for that account, or from
/// that address, are refused until the window has passed. Thread-safe; memory is bounded.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  /// When to stop listening.
  struct Limits {
    int maxFailures = 5;
    std::chrono::seconds window{15 * 60};
    std::size_t maxTracked = 100000;  ///< entries kept per kind before the oldest go
  };

  explicit LoginThrottle(Limits limits, std::function<Clock::time_point()> now = Clock::now);

  /// True when the account or the address has used up its failures.
  bool Blocked(const std::string& account, const std::string& address);
  /// Counts a failure against both.
  void Failed(const std::string& account, const std::string& address);
  /// A good log-in clears the account's count (the address keeps its own).
  void Succeeded(const std::string& account);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point since;
  };
  using Table = std::map<std::string, Entry>;

  bool Over(Table& table, const std::string& key, Clock::time_point now);
  void Count(Table& table, const std::string& key, Clock::time_point now);

  Limits m_limits;
  std::function<Clock::time_point()> m_now;
  std::mutex m_mutex;
  Table m_accounts;
  Table m_addresses;
};

}  // namespace server
