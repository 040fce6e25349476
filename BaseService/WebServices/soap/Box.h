// A nillable record member held on the heap, so records can contain each other (a code list and its
// values).
#pragma once
#include <memory>
#include <utility>

namespace BaseService::WebServices {

/// An optional record with value semantics: empty means nil; copying copies the record.
template <class T>
class Box {
 public:
  Box() = default;
  Box(std::nullptr_t) {}  // NOLINT: nil reads naturally as `= nullptr`
  Box(T value)
      : m_ptr(std::make_unique<T>(std::move(value))) {
  }  // NOLINT: a record converts to a present member
  Box(const Box& other) : m_ptr(other.m_ptr ? std::make_unique<T>(*other.m_ptr) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) m_ptr = other.m_ptr ? std::make_unique<T>(*other.m_ptr) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  /// True when a record is present (not nil).
  explicit operator bool() const { return m_ptr != nullptr; }
  [[nodiscard]] bool HasValue() const { return m_ptr != nullptr; }
  T& operator*() { return *m_ptr; }
  const T& operator*() const { return *m_ptr; }
  T* operator->() { return m_ptr.get(); }
  const T* operator->() const { return m_ptr.get(); }
  /// The record, or nullptr when nil.
  [[nodiscard]] const T* Get() const { return m_ptr.get(); }
  /// Makes the member present with a fresh record and returns it.
  T& Emplace() {
    m_ptr = std::make_unique<T>();
    return *m_ptr;
  }
  /// Makes the member nil.
  void Reset() { m_ptr.reset(); }

  /// Both nil, or both present with equal records.
  friend bool operator==(const Box& a, const Box& b) {
    if (!a.m_ptr || !b.m_ptr) return !a.m_ptr && !b.m_ptr;
    return *a.m_ptr == *b.m_ptr;
  }

 private:
  std::unique_ptr<T> m_ptr;
};

}  // namespace BaseService::WebServices
