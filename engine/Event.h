// A multicast event with subscription tokens, so a handler can unsubscribe itself.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

/// Subscribers are called in subscription order; raising over a copy makes (un)subscribing from a
/// handler safe. Main-thread only.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  /// Adds a handler; returns its token.
  int Subscribe(Handler h) {
    m_items.emplace_back(++m_next, std::move(h));
    return m_next;
  }
  /// Removes the handler with that token (no-op when absent).
  void Unsubscribe(int token) {
    std::erase_if(m_items, [&](const auto& p) { return p.first == token; });
  }
  /// Number of subscribers.
  size_t size() const { return m_items.size(); }
  /// Calls every subscriber.
  void Raise(Args... args) const {
    auto copy = m_items;
    for (auto& [token, h] : copy)
      if (h) h(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> m_items;
  int m_next = 0;
};

}  // namespace engine
