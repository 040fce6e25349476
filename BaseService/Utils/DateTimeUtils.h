// Dates to and from the library's three text forms: the day, the day with its time, and the
// universal time stamp.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "BaseService/Utils/DateTime.h"

namespace BaseService::Utils {

/// Conversions between DateTime and text. Text that may be null is a
/// std::optional<std::string_view> (std::nullopt is null, never pass nullptr); a date that may be
/// absent is a std::optional<DateTime>. Exact parsing means the whole text must match the pattern
/// with exactly its number of digits, no blanks around it; anything else throws FormatError.
/// Conversions to and from universal time go through the system zone (TZ is honoured, also when
/// it changes while running); results beyond years 1 to 9999 are clamped to that range.
class DateTimeUtils {
 public:
  DateTimeUtils() = delete;

  /// Midnight of the given day, unspecified kind. 29 February becomes 1 March of the same year,
  /// leap year or not. Throws std::out_of_range for a day that does not exist (31 April).
  static DateTime CreateDate(int year, int month, int day);

  /// `date` in universal time (an unspecified kind counts as local time), as
  /// Constants::UniversalDateTimeFormat: "2020-03-05T14:07:09.045Z", milliseconds cut, not
  /// rounded.
  static std::string GetUniversalDateString(const DateTime& date);
  /// "" when absent, else as above.
  static std::string GetUniversalDateString(const std::optional<DateTime>& date);

  /// Absent for null or empty text; else the text read exactly as a universal time stamp, then
  /// converted to local time (a Local value with the zone's offset).
  static std::optional<DateTime> GetDateTimeFromUniversal(
      std::optional<std::string_view> universal);

  /// The text read exactly as Constants::DateFormat ("05.03.2020"), unspecified kind.
  static DateTime FromAppDateFormat(std::string_view str);
  /// Absent for null, empty or "nan.nan.nan" in any letter case; else as FromAppDateFormat.
  static std::optional<DateTime> FromAppDateFormatToNullableDate(
      std::optional<std::string_view> str);
  /// Absent for null, empty or "nan.nan.nan" in any letter case; else as FromAppDateFormatWithTime.
  static std::optional<DateTime> FromAppDateFormatWithTimeToNullableDate(
      std::optional<std::string_view> str);
  /// The text read exactly as Constants::DateTimeFormat ("05.03.2020 14:07:09"), the culture's
  /// time separator standing for each colon; unspecified kind.
  static DateTime FromAppDateFormatWithTime(std::string_view str);

  /// `date` as Constants::DateFormat.
  static std::string ToAppDateFormat(const DateTime& date);
  /// "" when absent, else as above.
  static std::string ToAppDateFormat(const std::optional<DateTime>& date);
  /// `date` as Constants::DateTimeFormat with the culture's time separator.
  static std::string ToAppDateFormatWithTime(const DateTime& date);
  /// "" when absent, else as above.
  static std::string ToAppDateFormatWithTime(const std::optional<DateTime>& date);
};

}  // namespace BaseService::Utils
