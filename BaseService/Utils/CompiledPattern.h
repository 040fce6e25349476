// A regular expression compiled once and shared by every thread that matches with it.
#pragma once
#include <memory>
#include <string_view>

namespace BaseService::Utils {

/// A pattern in the Unicode regular-expression dialect (\w, \d and character classes follow the
/// Unicode properties). Compiling happens in the constructor; matching is const and thread-safe,
/// each call using a matcher of its own. Text is UTF-8; malformed bytes read as U+FFFD. Matching
/// work and memory are bounded, so a hostile text cannot hold a thread: past the bounds Find and
/// Matches throw std::runtime_error instead of answering.
class CompiledPattern {
 public:
  /// Compiles `pattern`; throws std::invalid_argument when it is no valid expression.
  explicit CompiledPattern(std::string_view pattern);
  ~CompiledPattern();
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;

  /// True when the pattern matches somewhere in `text`.
  [[nodiscard]] bool Find(std::string_view text) const;
  /// True when the pattern matches the whole of `text`.
  [[nodiscard]] bool Matches(std::string_view text) const;
  /// The pattern as written.
  [[nodiscard]] std::string_view Source() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace BaseService::Utils
