// Our date-time value: 100 ns ticks since 0001-01-01 00:00, a kind, and the UTC offset of a local
// value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BaseService::Utils {

/// What the ticks of a DateTime count from: the universal clock, the local wall clock, or nobody
/// knows.
enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

/// A calendar date and time with 100 ns resolution, years 1 to 9999.
/// A Local value keeps the UTC offset it had, so it can be written with that offset and converted
/// without guessing.
class DateTime {
 public:
  static constexpr std::int64_t kTicksPerMillisecond = 10'000;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  /// Ticks of 9999-12-31 23:59:59.9999999.
  static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
  /// Ticks of 1970-01-01 00:00.
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
  /// Largest UTC offset a local value may carry, in minutes (14 hours).
  static constexpr int kMaxOffsetMinutes = 14 * 60;

  /// 0001-01-01 00:00:00, unspecified kind.
  constexpr DateTime() = default;

  /// A value from ticks; throws std::out_of_range for ticks or an offset outside the supported
  /// range.
  static DateTime FromTicks(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified,
                            int offsetMinutes = 0);
  /// A value from calendar fields; throws std::out_of_range for an impossible date or time.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, std::int64_t fractionTicks = 0,
                            DateTimeKind kind = DateTimeKind::Unspecified, int offsetMinutes = 0);
  /// The wall clock now, universal time.
  static DateTime UtcNow();
  /// The wall clock now, local time with the system zone's current offset.
  static DateTime Now();

  /// 100 ns ticks of the value's own clock (wall-clock ticks for a Local value).
  [[nodiscard]] std::int64_t Ticks() const { return m_ticks; }
  /// Which clock the ticks belong to.
  [[nodiscard]] DateTimeKind Kind() const { return m_kind; }
  /// UTC offset of a Local value in minutes; 0 for the other kinds.
  [[nodiscard]] int OffsetMinutes() const { return m_offsetMinutes; }

  [[nodiscard]] int Year() const;
  [[nodiscard]] int Month() const;
  [[nodiscard]] int Day() const;
  [[nodiscard]] int Hour() const;
  [[nodiscard]] int Minute() const;
  [[nodiscard]] int Second() const;
  /// The sub-second part in ticks, 0 to 9,999,999.
  [[nodiscard]] std::int64_t FractionTicks() const { return m_ticks % kTicksPerSecond; }

  /// The same instant in universal time; an Unspecified value counts as local time of the system
  /// zone.
  [[nodiscard]] DateTime ToUniversalTime() const;
  /// The same instant as local time of the system zone; an Unspecified value counts as universal
  /// time.
  [[nodiscard]] DateTime ToLocalTime() const;
  /// The value moved by `ticks`, kind and offset kept; throws std::out_of_range past the supported
  /// range.
  [[nodiscard]] DateTime AddTicks(std::int64_t ticks) const;

  /// XML Schema dateTime text: "2026-12-22T23:25:10.1234567+01:00" (local), "...Z" (UTC), no suffix
  /// (unspecified); at most 7 fraction digits, trailing zeros and a bare point dropped.
  [[nodiscard]] std::string ToXmlString() const;
  /// Appends ToXmlString() to `out` without a temporary.
  void AppendXmlString(std::string& out) const;
  /// Reads XML Schema dateTime text (no surrounding blanks); digits past the seventh fraction digit
  /// are cut off. "Z" gives a Utc value, an offset gives a Local value with that offset, neither an
  /// Unspecified value.
  static std::optional<DateTime> ParseXml(std::string_view text);

  /// Same ticks, kind and offset.
  bool operator==(const DateTime&) const = default;

 private:
  constexpr DateTime(std::int64_t ticks, DateTimeKind kind, int offsetMinutes)
      : m_ticks(ticks), m_kind(kind), m_offsetMinutes(offsetMinutes) {}

  std::int64_t m_ticks = 0;
  DateTimeKind m_kind = DateTimeKind::Unspecified;
  int m_offsetMinutes = 0;
};

/// Wall-clock distance a − b in ticks, ignoring kinds (both are expected on the same clock).
inline std::int64_t operator-(const DateTime& a, const DateTime& b) {
  return a.Ticks() - b.Ticks();
}

}  // namespace BaseService::Utils
