// A multicast event whose handler list is copied on write, so handlers may be added and removed
// from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace BaseService::WebServices {

/// Handlers of one event. Add and Remove publish a new list; raising works on a snapshot, so a
/// handler added or removed meanwhile affects only later raises, and no handler runs under the
/// event's lock. (The list pointer is swapped under a small mutex rather than by compare-and-swap
/// on an atomic shared pointer: the standard library's atomic shared pointer hides its lock from
/// the thread sanitizer.)
template <class Handler>
class Event {
 public:
  /// Identifies one added handler for Remove.
  using Token = std::uint64_t;

  Event() : m_handlers(std::make_shared<const List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds a handler; returns its token (never 0).
  Token Add(Handler handler) {
    const Token token = m_nextToken.fetch_add(1, std::memory_order_relaxed);
    auto entry = std::make_shared<const Handler>(std::move(handler));
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<List>(*m_handlers);
    next->push_back({token, std::move(entry)});
    m_handlers = std::move(next);
    return token;
  }

  /// Removes the handler added under `token`; returns false when there is none.
  bool Remove(Token token) {
    std::shared_ptr<const List>
        old;  // released outside the lock: a handler's captures may be heavy
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<List>();
    next->reserve(m_handlers->size());
    for (const auto& e : *m_handlers)
      if (e.token != token) next->push_back(e);
    if (next->size() == m_handlers->size()) return false;
    old = std::exchange(m_handlers, std::move(next));
    return true;
  }

  /// True when at least one handler is registered.
  [[nodiscard]] bool HasHandlers() const { return !Snapshot()->empty(); }

  /// Calls every handler of the current snapshot in the order added.
  template <class... Args>
  void Raise(Args&&... args) const {
    const std::shared_ptr<const List> snapshot = Snapshot();
    for (const auto& e : *snapshot) (*e.handler)(args...);
  }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_handlers;
  }

  mutable std::mutex m_mutex;
  std::shared_ptr<const List> m_handlers;
  std::atomic<Token> m_nextToken{1};
};

}  // namespace BaseService::WebServices
