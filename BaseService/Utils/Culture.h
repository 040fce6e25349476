// The device's current culture: how numbers are written and read back in the player's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BaseService::Utils {

/// Culture-aware number text. The culture is chosen once at start-up (SetCurrent) and then read
/// from any thread; digits are always ASCII, only the separators and signs follow the culture.
class Culture {
 public:
  /// Makes `localeTag` ("de-DE", "fr_FR.UTF-8", "C") the current culture; "" takes PAILTAP_LOCALE,
  /// else LC_ALL, LC_NUMERIC, LANG. Unknown or "C"/"POSIX" tags give the invariant culture.
  static void SetCurrent(const std::string& localeTag);

  /// BCP 47 name of the current culture ("de-DE"); "" for the invariant culture.
  static std::string CurrentName();

  /// `v` as the patterns "0.##" / "0.####": at least one integer digit, at most
  /// `maxFractionDigits` fraction digits rounded half away from zero, trailing zeros and a bare
  /// separator dropped, no grouping.
  static std::string FormatPattern(double v, int maxFractionDigits);

  /// General text of a float with at most 7 significant digits ("999.1235", "1E+10", "1E-05").
  static std::string FormatGeneralFloat(float v);

  /// Decimal text of an integer with the culture's minus sign.
  static std::string FormatInt(int32_t v);

  /// Reads a number: white space around it, a leading sign, group separators in the integer
  /// part, a decimal separator and an exponent are allowed. Out of range or malformed: nullopt.
  static std::optional<double> ParseFloat(std::string_view text);

  /// Reads an integer: white space around it, a leading sign and ASCII digits only; nullopt on
  /// anything else or on overflow.
  static std::optional<int32_t> ParseInt(std::string_view text);

  /// ParseInt for 64-bit integers.
  static std::optional<int64_t> ParseInt64(std::string_view text);

  /// ParseFloat with the invariant culture's separators (decimal point, comma groups), whatever
  /// the current culture; the culture's own signs are still read.
  static std::optional<double> ParseInvariantFloat(std::string_view text);

  /// Decimal text of a 64-bit integer with the culture's minus sign.
  static std::string FormatInt64(int64_t v);

  /// The culture's decimal separator, UTF-8.
  static std::string DecimalSeparator();
  /// The culture's group separator, UTF-8.
  static std::string GroupSeparator();
  /// The culture's separator between hours, minutes and seconds, UTF-8 (":" in most cultures).
  static std::string TimeSeparator();
};

}  // namespace BaseService::Utils
