// Calendar arithmetic, system-zone conversion and the XML Schema text form of DateTime.
#include "BaseService/Utils/DateTime.h"

#include <ctime>
#include <stdexcept>

namespace BaseService::Utils {
namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's civil-date algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day falls at
  // the very end of the shifted year and moves no other month.
  y -= m <= 2 ? 1 : 0;
  // Integer division truncates toward zero, so negative years are shifted first to get the floor:
  // y = -1 gives era -1, not 0, and yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the shifted year, 0 for 1 March. The 153/5 formula yields the days before each month: 1
  // January has shifted month 10, so (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 moves day 0 from 0000-03-01 to
  // 1970-01-01. For 1970-01-01: era 4, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// Inverse of DaysFromCivil, undoing its steps in reverse order. Both must keep the same
// March-based year and the same 719468 shift.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The leap days passed so far are taken out before dividing by 365, otherwise days late in the
  // era would land in the next year. For doe 135080: (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // The year goes back up by one for January and February, which belonged to the previous shifted
  // year: day 0 has y = 1969 and m = 1, giving 1970.
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Equals -719162. Ticks start at 0001-01-01 but the civil-date functions count from 1970, so this
// is added going from ticks to a date and subtracted going back.
constexpr std::int64_t kDaysTo0001 = DaysFromCivil(1, 1, 1);

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table unchecked. Callers therefore test the
// month before the day in their conditions.
constexpr int DaysInMonth(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

Civil CivilOf(std::int64_t ticks) {
  return CivilFromDays(ticks / DateTime::kTicksPerDay + kDaysTo0001);
}

// Quotient rounded down for a negative dividend too. One tick before 1970 belongs to second -1,
// while plain division would put it in second 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The system zone's offset (whole minutes) at the universal instant `utcTicks`.
int SystemOffsetAtUtc(std::int64_t utcTicks) {
  const std::time_t seconds = static_cast<std::time_t>(
      FloorDiv(utcTicks - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond));
  std::tm tm{};
  // localtime_r reads TZ only once per process; tzset makes a changed TZ count, as mktime does.
  tzset();
  // An instant the C library cannot break down is treated as having offset 0.
  if (localtime_r(&seconds, &tm) == nullptr) return 0;
  // tm_gmtoff is in seconds; an odd historical offset loses its remainder, so 3208 s becomes 53
  // minutes.
  return static_cast<int>(tm.tm_gmtoff / 60);
}

// The system zone's offset for a local wall-clock time; the zone decides ambiguous and skipped
// hours.
int SystemOffsetAtLocal(std::int64_t localTicks) {
  const Civil c = CivilOf(localTicks);
  const std::int64_t secondOfDay =
      (localTicks % DateTime::kTicksPerDay) / DateTime::kTicksPerSecond;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = static_cast<int>(secondOfDay / 3600);
  tm.tm_min = static_cast<int>(secondOfDay / 60 % 60);
  tm.tm_sec = static_cast<int>(secondOfDay % 60);
  // A negative flag makes mktime work out whether daylight saving applies. With 0 a summer time
  // would be read as standard time and could get the wrong offset.
  tm.tm_isdst = -1;
  (void)mktime(&tm);  // on failure tm_gmtoff stays 0: the value is taken as universal time
  return static_cast<int>(tm.tm_gmtoff / 60);
}

// Needs v from 0 to 99, since larger or negative values would give characters that are not digits.
// Callers split years and strip signs first.
void Append2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// Reads exactly `count` ASCII digits, so signs and blanks fail. The length test makes it usable at
// a position past the end. On failure `value` may hold a partial number.
bool Digits(std::string_view s, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char ch = s[i];
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  return true;
}

}  // namespace

DateTime DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind, int offsetMinutes) {
  if (ticks < 0 || ticks > kMaxTicks) throw std::out_of_range("date-time ticks out of range");
  // Dropped before the range check, so a stray offset on a Utc or Unspecified value neither throws
  // nor makes two equal values compare different.
  if (kind != DateTimeKind::Local) offsetMinutes = 0;
  if (offsetMinutes < -kMaxOffsetMinutes || offsetMinutes > kMaxOffsetMinutes)
    throw std::out_of_range("UTC offset out of range");
  return DateTime(ticks, kind, offsetMinutes);
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             std::int64_t fractionTicks, DateTimeKind kind, int offsetMinutes) {
  // The month is tested before DaysInMonth uses it as an index. Second 60 is refused, so leap
  // seconds have no representation here.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || fractionTicks < 0 || fractionTicks >= kTicksPerSecond)
    throw std::out_of_range("invalid date or time");
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDaysTo0001;
  const std::int64_t ticks =
      days * kTicksPerDay +
      (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond +
      fractionTicks;
  return FromTicks(ticks, kind, offsetMinutes);
}

// Nanoseconds are cut, not rounded, to whole 100 ns ticks.
DateTime DateTime::UtcNow() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return DateTime(
      kUnixEpochTicks + static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100,
      DateTimeKind::Utc, 0);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

int DateTime::Year() const { return CivilOf(m_ticks).year; }
int DateTime::Month() const { return CivilOf(m_ticks).month; }
int DateTime::Day() const { return CivilOf(m_ticks).day; }
int DateTime::Hour() const {
  return static_cast<int>(m_ticks % kTicksPerDay / (3600 * kTicksPerSecond));
}
// Tick 0 is a midnight, so remainders by hour, minute or day line up with the clock without
// building a calendar date.
int DateTime::Minute() const {
  return static_cast<int>(m_ticks % (3600 * kTicksPerSecond) / kTicksPerMinute);
}
int DateTime::Second() const {
  return static_cast<int>(m_ticks % kTicksPerMinute / kTicksPerSecond);
}

DateTime DateTime::ToUniversalTime() const {
  switch (m_kind) {
    case DateTimeKind::Utc:
      return *this;
    case DateTimeKind::Local:
      // Uses the offset stored in the value, not the system zone: 12:00 at +01:00 gives 11:00.
      // Near either end of the calendar the shift can leave the range, and FromTicks throws.
      return FromTicks(m_ticks - m_offsetMinutes * kTicksPerMinute, DateTimeKind::Utc);
    case DateTimeKind::Unspecified:
      break;
  }
  return FromTicks(m_ticks - SystemOffsetAtLocal(m_ticks) * kTicksPerMinute, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  // A Local value comes back unchanged with the offset it carries.
  if (m_kind == DateTimeKind::Local) return *this;
  const int offset = SystemOffsetAtUtc(m_ticks);
  return FromTicks(m_ticks + offset * kTicksPerMinute, DateTimeKind::Local, offset);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
  // The upper test subtracts from kMaxTicks rather than adding to m_ticks, so a huge positive
  // argument is caught before the sum could overflow.
  if ((ticks > 0 && m_ticks > kMaxTicks - ticks) || (ticks < 0 && m_ticks < -ticks))
    throw std::out_of_range("date-time ticks out of range");
  return DateTime(m_ticks + ticks, m_kind, m_offsetMinutes);
}

std::string DateTime::ToXmlString() const {
  std::string s;
  AppendXmlString(s);
  return s;
}

// Writes the value's own clock without converting it; the suffix tells the reader which clock it
// was.
void DateTime::AppendXmlString(std::string& out) const {
  const Civil c = CivilOf(m_ticks);
  Append2(out, c.year / 100);
  Append2(out, c.year % 100);
  out.push_back('-');
  Append2(out, c.month);
  out.push_back('-');
  Append2(out, c.day);
  out.push_back('T');
  Append2(out, Hour());
  out.push_back(':');
  Append2(out, Minute());
  out.push_back(':');
  Append2(out, Second());
  std::int64_t fraction = FractionTicks();
  if (fraction != 0) {
    char digits[7];
    // Filled from the last digit so leading zeros survive: 50 ticks become "0000050" and are then
    // trimmed to ".000005".
    for (int i = 6; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    // The trimming loop needs no lower bound because the fraction is not zero, so some digit stops
    // it.
    int used = 7;
    while (digits[used - 1] == '0') --used;
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(used));
  }
  if (m_kind == DateTimeKind::Utc) {
    out.push_back('Z');
  } else if (m_kind == DateTimeKind::Local) {
    // The sign is written once and Append2 gets positive parts: -90 minutes becomes "-01:30".
    const int abs = m_offsetMinutes < 0 ? -m_offsetMinutes : m_offsetMinutes;
    out.push_back(m_offsetMinutes < 0 ? '-' : '+');
    Append2(out, abs / 60);
    out.push_back(':');
    Append2(out, abs % 60);
  }
}

std::optional<DateTime> DateTime::ParseXml(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test stands before the first direct index. Nineteen characters cover the fixed
  // part, up to the seconds.
  if (!Digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, month) ||
      s[7] != '-' || !Digits(s, 8, 2, day) || s[10] != 'T' || !Digits(s, 11, 2, hour) ||
      s[13] != ':' || !Digits(s, 14, 2, minute) || s[16] != ':' || !Digits(s, 17, 2, second))
    return std::nullopt;
  std::size_t pos = 19;
  std::int64_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // Worth of the current digit, divided by ten before each use: ".5" adds 5 * 1,000,000 ticks.
    // It reaches 1 at the seventh digit, and later ones are only skipped.
    std::int64_t scale = DateTime::kTicksPerSecond;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (scale > 1) {
        scale /= 10;
        fraction += (s[pos] - '0') * scale;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  DateTimeKind kind = DateTimeKind::Unspecified;
  int offset = 0;
  if (pos < s.size()) {
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
      kind = DateTimeKind::Utc;
    } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
      int oh = 0, om = 0;
      // The six characters are sign, two hour digits, colon and two minute digits. "+14:00" passes
      // at 840 minutes, while "+14:01" is refused below.
      if (!Digits(s, pos + 1, 2, oh) || !Digits(s, pos + 4, 2, om) || om > 59) return std::nullopt;
      offset = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
      if (offset < -kMaxOffsetMinutes || offset > kMaxOffsetMinutes) return std::nullopt;
      kind = DateTimeKind::Local;
    } else {
      return std::nullopt;
    }
  }
  // XML Schema lets 24:00:00 stand for midnight at the end of the day.
  const bool endOfDay = hour == 24 && minute == 0 && second == 0 && fraction == 0;
  // Repeats the limits of FromParts so that bad text gives nullopt instead of an exception.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      (hour > 23 && !endOfDay) || minute > 59 || second > 59)
    return std::nullopt;
  // FromParts refuses hour 24, so end-of-day is built as hour 0 and a day is added afterwards:
  // 2026-12-31T24:00:00 becomes 2027-01-01T00:00:00.
  const DateTime base =
      FromParts(year, month, day, endOfDay ? 0 : hour, minute, second, fraction, kind, offset);
  if (!endOfDay) return base;
  // 9999-12-31T24:00:00 would be one tick past the last supported one.
  if (base.m_ticks > kMaxTicks - kTicksPerDay) return std::nullopt;
  return DateTime(base.m_ticks + kTicksPerDay, kind, offset);
}

}  // namespace BaseService::Utils
