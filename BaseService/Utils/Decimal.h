// Our exact decimal value: a 96-bit unsigned integer, a sign and a power-of-ten scale of 0 to 28.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BaseService::Utils {

/// An exact decimal number with up to 29 significant digits, as the score and client services
/// exchange them. The scale is kept ("1.50" stays "1.50"); equality and ordering compare the
/// numbers (1.5 == 1.50).
class Decimal {
 public:
  /// Largest scale (digits after the point).
  static constexpr int kMaxScale = 28;

  /// Zero.
  constexpr Decimal() = default;

  /// An integer value.
  static Decimal FromInt64(std::int64_t value);
  /// unscaled × 10^−scale; throws std::out_of_range for a scale outside 0 to 28.
  static Decimal FromScaled(std::int64_t unscaled, int scale);
  /// A double rounded to 15 significant digits, trailing fraction zeros dropped (1000 − 25.5 gives
  /// 974.5, 0.1 + 0.2 gives 0.3); values below 1e−28 in magnitude give 0. Throws
  /// std::overflow_error for NaN, infinities and magnitudes beyond the 96-bit range.
  static Decimal FromDouble(double value);
  /// Reads XML Schema decimal text: optional sign, digits, optional point and digits, no exponent,
  /// no blanks. Fraction digits beyond what fits are rounded half away from zero; an integer part
  /// too large gives none.
  static std::optional<Decimal> Parse(std::string_view text);

  /// Text with a point and no exponent, scale kept: "974.5", "-0.25", "12.00".
  [[nodiscard]] std::string ToString() const;
  /// Appends ToString() to `out` without a temporary.
  void AppendTo(std::string& out) const;
  /// The nearest double.
  [[nodiscard]] double ToDouble() const;

  /// Digits after the point.
  [[nodiscard]] int Scale() const { return m_scale; }
  /// True for values below zero (never for zero).
  [[nodiscard]] bool IsNegative() const { return m_negative; }
  /// The same number with trailing fraction zeros dropped ("12.50" → "12.5", "3.00" → "3").
  [[nodiscard]] Decimal Normalized() const;

  friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    return Compare(a, b) <=> 0;
  }

 private:
  static int Compare(const Decimal& a, const Decimal& b);

  std::uint64_t m_low = 0;   // bits 0..63 of the unsigned mantissa
  std::uint32_t m_high = 0;  // bits 64..95
  std::uint8_t m_scale = 0;
  bool m_negative = false;

  friend struct DecimalAccess;
};

}  // namespace BaseService::Utils
