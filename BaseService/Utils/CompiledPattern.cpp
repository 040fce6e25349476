// The shared patterns run on the Unicode regex engine; each match gets its own matcher, since a
// matcher keeps state and the pattern itself is read-only.
#include "BaseService/Utils/CompiledPattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace BaseService::Utils {
namespace {

// Matching work bounded to roughly seconds, so a hostile text cannot hold a thread for ever on a
// pattern that backtracks.
constexpr int32_t kTimeLimitSteps = 5000;

// The engine's backtracking memory grows with the text; allow some tens of bytes per character so
// long ordinary texts match, but never more than a fixed ceiling.
int32_t StackLimitFor(int32_t length) {
  constexpr std::int64_t kFloor = 8 << 20, kCeiling = 1 << 30;
  return static_cast<int32_t>(
      std::clamp<std::int64_t>(std::int64_t{length} * 64, kFloor, kCeiling));
}

}  // namespace

struct CompiledPattern::Impl {
  std::string source;
  std::unique_ptr<icu::RegexPattern> pattern;

  bool Run(std::string_view text, bool whole) const {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(u, status));
    if (U_FAILURE(status)) throw std::runtime_error("pattern matcher could not be made");
    matcher->setTimeLimit(kTimeLimitSteps, status);
    matcher->setStackLimit(StackLimitFor(u.length()), status);
    const bool found = whole ? matcher->matches(status) : matcher->find(0, status);
    if (U_FAILURE(status))
      throw std::runtime_error(std::string("pattern match failed: ") + u_errorName(status));
    return found;
  }
};

CompiledPattern::CompiledPattern(std::string_view pattern) : m_impl(std::make_unique<Impl>()) {
  m_impl->source.assign(pattern);
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  m_impl->pattern.reset(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                     pattern.data(), static_cast<int32_t>(pattern.size()))),
                                 0, where, status));
  if (U_FAILURE(status) || !m_impl->pattern)
    throw std::invalid_argument("invalid regular expression: " + m_impl->source);
}

CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::Find(std::string_view text) const { return m_impl->Run(text, false); }
bool CompiledPattern::Matches(std::string_view text) const { return m_impl->Run(text, true); }
std::string_view CompiledPattern::Source() const { return m_impl->source; }

}  // namespace BaseService::Utils
