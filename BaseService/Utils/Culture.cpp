// Number text in the device's culture: ICU supplies the separators and signs, the digit work is
// done here with the C++ character conversions so the C locale never leaks in.
#include "BaseService/Utils/Culture.h"

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace BaseService::Utils {
namespace {

struct CultureData {
  std::string name;
  std::string decimal = ".";
  std::string group = ",";
  std::string minus = "-";
  std::string plus = "+";
  std::string time = ":";
  // Other spellings accepted for the group separator when reading (plain space for a no-break one).
  std::vector<std::string> groupAlternatives;
};

constexpr std::string_view kNbsp = "\xC2\xA0";
constexpr std::string_view kNarrowNbsp = "\xE2\x80\xAF";

// Every culture ever made stays alive for the whole run, so a reader on another thread can hold a
// plain pointer to it while SetCurrent swaps the current one. The set is bounded by the distinct
// tags asked for (a handful per run).
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<CultureData>> byTag;
  std::atomic<const CultureData*> current{nullptr};
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: workers may format during exit
  return *registry;
}

std::string FirstNonEmptyEnv(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

std::string ToUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::unique_ptr<CultureData> MakeInvariant() { return std::make_unique<CultureData>(); }

std::unique_ptr<CultureData> MakeCulture(const std::string& posixOrBcp47) {
  std::string tag = posixOrBcp47;
  if (auto cut = tag.find_first_of(".@"); cut != std::string::npos) tag.resize(cut);
  if (tag.empty() || tag == "C" || tag == "POSIX") return MakeInvariant();
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
    return MakeInvariant();

  auto data = std::make_unique<CultureData>();
  status = U_ZERO_ERROR;
  data->name = locale.toLanguageTag<std::string>(status);
  if (U_FAILURE(status)) return MakeInvariant();

  // We always write ASCII digits, so take the separators that go with them.
  icu::Locale latn(locale);
  status = U_ZERO_ERROR;
  latn.setKeywordValue("numbers", "latn", status);
  status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(latn, status);
  if (U_FAILURE(status)) return MakeInvariant();
  data->decimal =
      ToUtf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  data->group = ToUtf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  data->minus = ToUtf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
  data->plus = ToUtf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol));
  if (data->decimal.empty()) data->decimal = ".";
  if (data->minus.empty()) data->minus = "-";
  if (data->plus.empty()) data->plus = "+";
  status = U_ZERO_ERROR;
  icu::DateFormatSymbols dateSymbols(locale, status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString separator;
    dateSymbols.getTimeSeparatorString(separator);
    if (!separator.isEmpty()) data->time = ToUtf8(separator);
  }
  // People type a plain space where the culture groups with a no-break one.
  if (data->group == kNbsp || data->group == kNarrowNbsp) {
    data->groupAlternatives = {" ", std::string(kNbsp), std::string(kNarrowNbsp)};
  }
  return data;
}

const CultureData& Current() {
  Registry& r = TheRegistry();
  if (const CultureData* c = r.current.load(std::memory_order_acquire)) return *c;
  Culture::SetCurrent("");
  return *r.current.load(std::memory_order_acquire);
}

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Match(std::string_view text, size_t& pos, std::string_view symbol) {
  if (symbol.empty() || text.substr(pos, symbol.size()) != symbol) return false;
  pos += symbol.size();
  return true;
}

// A leading sign: the culture's own, or the ASCII one (cultures with U+2212 still read "-").
bool MatchSign(std::string_view text, size_t& pos, const CultureData& c, bool& negative) {
  if (Match(text, pos, c.minus) || Match(text, pos, "-")) {
    negative = true;
    return true;
  }
  if (Match(text, pos, c.plus) || Match(text, pos, "+")) {
    negative = false;
    return true;
  }
  return false;
}

void SkipWhite(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsWhite(text[pos])) ++pos;
}

// Decimal digits of |v| (exactly `count` of them) and the exponent of the first one, from the
// correctly rounded scientific text.
struct Digits {
  std::string digits;
  int exponent = 0;
};

Digits ScientificDigits(double v, int count) {
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                           std::chars_format::scientific, count - 1);
  std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
  Digits d;
  size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (IsDigit(text[i])) d.digits.push_back(text[i]);
  }
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  d.exponent);
  return d;
}

std::optional<double> ParseFloatWith(std::string_view text, const CultureData& c);

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

void Culture::SetCurrent(const std::string& localeTag) {
  std::string tag = localeTag;
  if (tag.empty()) tag = FirstNonEmptyEnv({"PAILTAP_LOCALE", "LC_ALL", "LC_NUMERIC", "LANG"});
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.byTag[tag];
  if (!slot) slot = MakeCulture(tag);
  r.current.store(slot.get(), std::memory_order_release);
}

std::string Culture::CurrentName() { return Current().name; }
std::string Culture::DecimalSeparator() { return Current().decimal; }
std::string Culture::GroupSeparator() { return Current().group; }
std::string Culture::TimeSeparator() { return Current().time; }

std::string Culture::FormatPattern(double v, int maxFractionDigits) {
  if (!std::isfinite(v)) return NonFinite(v);
  const CultureData& c = Current();
  int maxFrac = std::clamp(maxFractionDigits, 0, 15);
  if (v == 0) return "0";
  // Fifteen significant digits first, then the pattern's own rounding (half away from zero) on that
  // decimal text, so 2.675 shows as 2.68 the way the earlier builds showed it.
  Digits d = ScientificDigits(v, 15);
  int keep = d.exponent + 1 + maxFrac;  // digits that stay, counted from the first one
  if (keep < 0) return "0";
  if (keep < static_cast<int>(d.digits.size())) {
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (d.digits[static_cast<size_t>(i)] == '9') {
          d.digits[static_cast<size_t>(i)] = '0';
        } else {
          ++d.digits[static_cast<size_t>(i)];
          break;
        }
      }
      if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) return "0";

  std::string intPart, fracPart;
  if (d.exponent >= 0) {
    size_t intCount = static_cast<size_t>(d.exponent) + 1;
    intPart = d.digits.substr(0, std::min(intCount, d.digits.size()));
    intPart.append(intCount - intPart.size(), '0');
    if (d.digits.size() > intCount) fracPart = d.digits.substr(intCount);
  } else {
    intPart = "0";
    fracPart.assign(static_cast<size_t>(-d.exponent - 1), '0');
    fracPart += d.digits;
  }
  std::string out = v < 0 ? c.minus : std::string();
  out += intPart;
  if (!fracPart.empty()) out += c.decimal + fracPart;
  return out;
}

std::string Culture::FormatGeneralFloat(float v) {
  if (!std::isfinite(v)) return NonFinite(v);
  const CultureData& c = Current();
  if (v == 0) return "0";
  constexpr int kPrecision = 7;
  Digits d = ScientificDigits(static_cast<double>(v), kPrecision);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  std::string out = v < 0 ? c.minus : std::string();
  if (d.exponent > -5 && d.exponent < kPrecision) {
    if (d.exponent >= 0) {
      size_t intCount = static_cast<size_t>(d.exponent) + 1;
      std::string intPart = d.digits.substr(0, std::min(intCount, d.digits.size()));
      intPart.append(intCount - intPart.size(), '0');
      out += intPart;
      if (d.digits.size() > intCount) out += c.decimal + d.digits.substr(intCount);
    } else {
      out += "0" + c.decimal + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    }
    return out;
  }
  out += d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += c.decimal + d.digits.substr(1);
  int e = d.exponent;
  out += e < 0 ? "E-" : "E+";
  std::string exp = std::to_string(std::abs(e));
  if (exp.size() < 2) exp.insert(0, "0");
  return out + exp;
}

std::string Culture::FormatInt(int32_t v) {
  const CultureData& c = Current();
  int64_t wide = v;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  return wide < 0 ? c.minus + digits : digits;
}

std::optional<double> Culture::ParseFloat(std::string_view text) {
  return ParseFloatWith(text, Current());
}

std::optional<double> Culture::ParseInvariantFloat(std::string_view text) {
  // The separators are the invariant ones; the signs stay the culture's, as people type them.
  CultureData mixed;  // a default CultureData is the invariant culture
  const CultureData& c = Current();
  mixed.minus = c.minus;
  mixed.plus = c.plus;
  return ParseFloatWith(text, mixed);
}

namespace {

std::optional<double> ParseFloatWith(std::string_view text, const CultureData& c) {
  size_t pos = 0;
  SkipWhite(text, pos);
  bool negative = false;
  MatchSign(text, pos, c, negative);

  for (std::string_view word : {std::string_view("Infinity"), std::string_view("\xE2\x88\x9E")}) {
    size_t p = pos;
    if (Match(text, p, word)) {
      SkipWhite(text, p);
      if (p == text.size()) return negative ? -HUGE_VAL : HUGE_VAL;
    }
  }
  {
    size_t p = pos;
    if (Match(text, p, "NaN")) {
      SkipWhite(text, p);
      if (p == text.size()) return std::nan("");
    }
  }

  std::string canonical = negative ? "-" : "";
  bool sawDigit = false, sawDecimal = false;
  long long intDigits = 0;          // digits before the separator, leading zeros included
  long long firstSignificant = -1;  // index among all digits of the first non-zero one
  long long digitCount = 0;
  while (pos < text.size()) {
    if (IsDigit(text[pos])) {
      if (text[pos] != '0' && firstSignificant < 0) firstSignificant = digitCount;
      canonical.push_back(text[pos]);
      ++digitCount;
      if (!sawDecimal) ++intDigits;
      sawDigit = true;
      ++pos;
      continue;
    }
    if (!sawDecimal && Match(text, pos, c.decimal)) {
      sawDecimal = true;
      canonical.push_back('.');
      continue;
    }
    if (sawDigit && !sawDecimal) {
      bool grouped = Match(text, pos, c.group);
      for (const auto& alt : c.groupAlternatives) grouped = grouped || Match(text, pos, alt);
      if (grouped) continue;
    }
    break;
  }
  if (!sawDigit) return std::nullopt;

  long long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    size_t p = pos + 1;
    bool expNegative = false;
    MatchSign(text, p, c, expNegative);
    if (p < text.size() && IsDigit(text[p])) {
      while (p < text.size() && IsDigit(text[p])) {
        // Saturate: anything this large is out of range for a double anyway.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[p] - '0');
        ++p;
      }
      if (expNegative) exponent = -exponent;
      pos = p;
    }
  }
  SkipWhite(text, pos);
  if (pos != text.size()) return std::nullopt;
  if (firstSignificant < 0) return negative ? -0.0 : 0.0;

  canonical += "e" + std::to_string(exponent);
  double value = 0;
  auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Decimal exponent of the first significant digit tells overflow from underflow.
    long long magnitude = intDigits - firstSignificant - 1 + exponent;
    if (magnitude > 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
  }
  if (res.ec != std::errc() || res.ptr != canonical.data() + canonical.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int32_t> Culture::ParseInt(std::string_view text) {
  const std::optional<int64_t> wide = ParseInt64(text);
  if (!wide || *wide > INT32_MAX || *wide < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(*wide);
}

std::optional<int64_t> Culture::ParseInt64(std::string_view text) {
  const CultureData& c = Current();
  size_t pos = 0;
  SkipWhite(text, pos);
  bool negative = false;
  MatchSign(text, pos, c, negative);
  uint64_t value = 0;
  bool sawDigit = false;
  constexpr uint64_t kLimit = uint64_t{1} << 63;  // |INT64_MIN|
  while (pos < text.size() && IsDigit(text[pos])) {
    const auto digit = static_cast<uint64_t>(text[pos] - '0');
    if (value > (kLimit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    sawDigit = true;
    ++pos;
  }
  SkipWhite(text, pos);
  if (!sawDigit || pos != text.size()) return std::nullopt;
  if (!negative && value == kLimit) return std::nullopt;
  if (negative) return value == kLimit ? INT64_MIN : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}

std::string Culture::FormatInt64(int64_t v) {
  const CultureData& c = Current();
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(magnitude);
  return v < 0 ? c.minus + digits : digits;
}

}  // namespace BaseService::Utils
