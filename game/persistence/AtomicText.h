// A text field that one thread writes and any thread reads without a lock.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace game {

/// Readers load a pointer to an immutable string; a write publishes a new string and keeps the
/// old ones alive until the field itself goes, so a reader never sees a string being freed or
/// changed. Settings change a handful of times per run, so the kept versions stay few.
class AtomicText {
 public:
  AtomicText() { Store(std::string()); }
  AtomicText(const AtomicText&) = delete;
  AtomicText& operator=(const AtomicText&) = delete;

  /// A copy of the current text.
  std::string Load() const { return *m_current.load(std::memory_order_acquire); }
  /// Publishes `text` (nothing happens when it is already the current text).
  void Store(std::string text) {
    std::lock_guard lock(m_writeMutex);  // writers only; readers never wait
    if (const std::string* now = m_current.load(std::memory_order_relaxed); now && *now == text)
      return;
    m_versions.push_back(std::make_unique<const std::string>(std::move(text)));
    m_current.store(m_versions.back().get(), std::memory_order_release);
  }

 private:
  std::atomic<const std::string*> m_current{nullptr};
  std::mutex m_writeMutex;
  std::vector<std::unique_ptr<const std::string>> m_versions;
};

}  // namespace game
