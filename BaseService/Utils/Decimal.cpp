// Decimal text forms, the 15-digit conversion from double and numeric comparison, over 128-bit
// integer arithmetic.
#include "BaseService/Utils/Decimal.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace BaseService::Utils {

__extension__ typedef unsigned __int128 U128;

namespace {
constexpr U128 kMantissaLimit = static_cast<U128>(1) << 96;  // mantissas stay below this
}  // namespace

// Gives the .cpp access to the mantissa without widening the public interface.
struct DecimalAccess {
  static U128 Mantissa(const Decimal& d) { return (static_cast<U128>(d.m_high) << 64) | d.m_low; }
  // Checks nothing: the caller must pass a mantissa below 2^96 and a scale of 0 to 28, because the
  // casts drop any higher bits.
  static Decimal Make(U128 mantissa, int scale, bool negative) {
    Decimal d;
    d.m_low = static_cast<std::uint64_t>(mantissa);
    d.m_high = static_cast<std::uint32_t>(mantissa >> 64);
    d.m_scale = static_cast<std::uint8_t>(scale);
    // Zero never carries a sign, so "-0.00" parses to a value for which IsNegative is false.
    d.m_negative = negative && mantissa != 0;
    return d;
  }
};

namespace {

using A = DecimalAccess;

// Drops trailing fraction zeros.
void Strip(U128& mantissa, int& scale) {
  // The scale test keeps integer zeros (1000 at scale 0 stays 1000) and also ends the loop for a
  // zero mantissa, which is divisible by ten forever.
  while (scale > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --scale;
  }
}

}  // namespace

Decimal Decimal::FromInt64(std::int64_t value) {
  const bool negative = value < 0;
  // Adding one before negating keeps the smallest int64 from overflowing; the one is added back in
  // 128 bits, giving 2^63.
  const U128 magnitude = negative ? static_cast<U128>(-(value + 1)) + 1 : static_cast<U128>(value);
  return A::Make(magnitude, 0, negative);
}

Decimal Decimal::FromScaled(std::int64_t unscaled, int scale) {
  if (scale < 0 || scale > kMaxScale) throw std::out_of_range("decimal scale out of range");
  Decimal d = FromInt64(unscaled);
  d.m_scale = static_cast<std::uint8_t>(scale);
  return d;
}

Decimal Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) throw std::overflow_error("decimal from a non-finite double");
  if (value == 0.0) return {};
  // Fifteen significant digits, the precision a double reliably carries.
  char buf[40];
  // One digit before the point and 14 after it: 974.5 becomes "9.74500000000000e+02", read below
  // as mantissa 974500000000000 and exponent 2. The scale is then 12, and Strip reduces the pair
  // to 9745 at scale 1.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (res.ec != std::errc{}) throw std::overflow_error("decimal from double");
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const bool negative = text.front() == '-';
  U128 mantissa = 0;
  std::size_t pos = negative ? 1 : 0;
  for (; pos < text.size() && text[pos] != 'e'; ++pos)
    if (text[pos] != '.') mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a '+' after the 'e' is stepped over.
  std::from_chars(text.data() + pos + 1 + (text[pos + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  // value = mantissa × 10^(exponent − 14)
  int scale = 14 - exponent;
  // A negative scale cannot be stored, so the mantissa takes the zeros: 1e20 starts at scale -6
  // and is multiplied by ten six times.
  if (scale < 0) {
    for (; scale < 0; ++scale) {
      mantissa *= 10;
      if (mantissa >= kMantissaLimit) throw std::overflow_error("decimal overflow");
    }
  }
  if (scale > kMaxScale) {
    // Too small for all fifteen digits: keep what 28 places hold, rounding half away from zero.
    while (scale > kMaxScale + 1 && mantissa != 0) {
      // Stops one digit short, at scale 29, so that a single rounding step decides. For 1.5e-28
      // the mantissa shrinks to 15 at scale 29, the last digit 5 rounds up, and the result is 2 at
      // scale 28.
      mantissa /= 10;
      --scale;
    }
    if (scale > kMaxScale) {
      const unsigned last = static_cast<unsigned>(mantissa % 10);
      mantissa = mantissa / 10 + (last >= 5 ? 1 : 0);
      scale = kMaxScale;
    }
  }
  Strip(mantissa, scale);
  return A::Make(mantissa, mantissa == 0 ? 0 : scale, negative);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  // Common case first: at most 18 digits fit a 64-bit integer without any overflow checks.
  if (!text.empty() && text.size() <= 20) {
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    const bool negative = text[0] == '-';
    std::uint64_t mantissa = 0;
    // A scale of -1 means no point has been seen yet; a second point therefore ends the loop
    // early.
    int digits = 0, scale = -1;
    for (; i < text.size(); ++i) {
      const char ch = text[i];
      if (ch >= '0' && ch <= '9') {
        mantissa = mantissa * 10 + static_cast<unsigned>(ch - '0');
        ++digits;
        if (scale >= 0) ++scale;
      } else if (ch == '.' && scale < 0) {
        scale = 0;
      } else {
        break;
      }
    }
    // Twenty digits could wrap the 64-bit mantissa, but such a result is discarded here. Whatever
    // this path does not accept, malformed text included, is read again from the start by the loop
    // below.
    if (i == text.size() && digits > 0 && digits <= 18)
      return A::Make(mantissa, scale < 0 ? 0 : scale, negative);
  }
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  U128 mantissa = 0;
  int scale = 0;
  bool anyDigit = false;
  bool inFraction = false;
  bool roundUp = false;
  bool truncated = false;
  for (; pos < text.size(); ++pos) {
    const char ch = text[pos];
    if (ch == '.') {
      if (inFraction) return std::nullopt;
      inFraction = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    anyDigit = true;
    const unsigned digit = static_cast<unsigned>(ch - '0');
    // Later digits no longer count, since the first dropped one settles the rounding, but they are
    // still checked to be digits.
    if (truncated) continue;
    const U128 next = mantissa * 10 + digit;
    if (!inFraction) {
      if (next >= kMantissaLimit) return std::nullopt;
      // Integer digits cannot be dropped without changing the magnitude, so overflow there fails,
      // while in the fraction it only starts the truncation.
      mantissa = next;
    } else if (scale < kMaxScale && next < kMantissaLimit) {
      mantissa = next;
      ++scale;
    } else {
      truncated = true;
      roundUp = digit >= 5;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (roundUp) {
    ++mantissa;
    if (mantissa >= kMantissaLimit) {
      // Rounding carried past 96 bits: give up one place, if there is one to give.
      if (scale == 0) return std::nullopt;
      // The mantissa is exactly 2^96 here, and dividing by ten with rounding brings it back into
      // range at one digit less of scale.
      mantissa = (mantissa + 5) / 10;
      --scale;
    }
  }
  return A::Make(mantissa, scale, negative);
}

void Decimal::AppendTo(std::string& out) const {
  U128 mantissa = A::Mantissa(*this);
  char digits[40];
  int count = 0;
  do {
    // Digits are stored lowest first. For -0.25 the buffer gets 5, 2 and a padding 0, and the
    // backward loop sets the point before the digit at index 1. At most 29 digits occur, so 40
    // places suffice.
    digits[count++] = static_cast<char>('0' + static_cast<unsigned>(mantissa % 10));
    mantissa /= 10;
  } while (mantissa != 0);
  while (count <= m_scale) digits[count++] = '0';  // at least one integer digit
  if (m_negative) out.push_back('-');
  for (int i = count - 1; i >= 0; --i) {
    if (i + 1 == m_scale) out.push_back('.');
    out.push_back(digits[i]);
  }
}

std::string Decimal::ToString() const {
  std::string s;
  AppendTo(s);
  return s;
}

double Decimal::ToDouble() const {
  const std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Decimal Decimal::Normalized() const {
  U128 mantissa = A::Mantissa(*this);
  int scale = m_scale;
  Strip(mantissa, scale);
  // Strip already takes 0.00 to scale 0; this states the same rule for zero outright.
  if (mantissa == 0) scale = 0;
  return A::Make(mantissa, scale, m_negative);
}

int Decimal::Compare(const Decimal& a, const Decimal& b) {
  U128 ma = A::Mantissa(a);
  U128 mb = A::Mantissa(b);
  const int sign = a.m_negative ? -1 : 1;
  // With different signs the sign of a alone decides, and no scaling is needed.
  if (a.m_negative != b.m_negative) return ma == 0 && mb == 0 ? 0 : sign;
  // Same sign: compare magnitudes at a common scale; a side scaled past 96 bits is the larger one.
  int sa = a.m_scale;
  int sb = b.m_scale;
  while (sa < sb) {
    ma *= 10;
    ++sa;
    // The other mantissa is still below 2^96, so the order is settled and stopping here keeps the
    // product within 128 bits. For negative values the larger magnitude is the smaller number,
    // which sign accounts for.
    if (ma >= kMantissaLimit) return sign;
  }
  while (sb < sa) {
    mb *= 10;
    ++sb;
    if (mb >= kMantissaLimit) return -sign;
  }
  if (ma == mb) return 0;
  return ma > mb ? sign : -sign;
}

}  // namespace BaseService::Utils
