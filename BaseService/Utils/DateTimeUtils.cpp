// The three date texts, read and written by one small pattern walker so that day, day-with-time
// and universal stamp share their digit rules.
#include "BaseService/Utils/DateTimeUtils.h"

#include <stdexcept>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/FormatError.h"

namespace BaseService::Utils {
namespace {

// The values from Day to Millisecond are also indexes into the parts array of ParseExact, so
// reordering or adding one means changing that array and its defaults. Literal stays last because
// it has no slot.
enum class Field { Day, Month, Year, Hour, Minute, Second, Millisecond, Literal };

struct Piece {
  Field field;
  std::string literal;  // for Literal only
};

// Digits ParseExact demands for a field. Format passes its own widths to AppendDigits, and the two
// must agree or written text cannot be read back.
int Width(Field f) {
  switch (f) {
    case Field::Year:
      return 4;
    case Field::Millisecond:
      return 3;
    default:
      return 2;
  }
}

// The dots are fixed and do not follow the culture.
std::vector<Piece> DayPattern() {
  return {{Field::Day, {}},
          {Field::Literal, "."},
          {Field::Month, {}},
          {Field::Literal, "."},
          {Field::Year, {}}};
}

// Built anew on each call because the time separator comes from the current culture. Text written
// under one culture is therefore refused under another whose separator differs.
std::vector<Piece> DayTimePattern() {
  const std::string sep = Culture::TimeSeparator();
  std::vector<Piece> p = DayPattern();
  p.push_back({Field::Literal, " "});
  p.push_back({Field::Hour, {}});
  p.push_back({Field::Literal, sep});
  p.push_back({Field::Minute, {}});
  p.push_back({Field::Literal, sep});
  p.push_back({Field::Second, {}});
  return p;
}

// Independent of the culture, so one shared copy is built on first use. The final "Z" is plain
// literal text: matching it does not mark the parsed value as Utc.
const std::vector<Piece>& UniversalPattern() {
  static const std::vector<Piece> p = {
      {Field::Year, {}},        {Field::Literal, "-"}, {Field::Month, {}},  {Field::Literal, "-"},
      {Field::Day, {}},         {Field::Literal, "T"}, {Field::Hour, {}},   {Field::Literal, ":"},
      {Field::Minute, {}},      {Field::Literal, ":"}, {Field::Second, {}}, {Field::Literal, "."},
      {Field::Millisecond, {}}, {Field::Literal, "Z"}};
  return p;
}

// Marked noreturn so that ParseExact may end in this call without returning a value.
[[noreturn]] void ThrowNotADate(std::string_view text) {
  // Bounded: the text may come from anywhere, and an error message is no place for megabytes.
  constexpr std::size_t kMax = 64;
  std::string shown(text.substr(0, kMax));
  if (text.size() > kMax) shown += "...";
  throw FormatError("String '" + shown + "' was not recognized as a valid DateTime.");
}

// Walks text and pattern side by side, with no optional parts: "1.4.2020" fails because a day
// needs two digits. The result has Unspecified kind, and callers that know the clock must set it.
DateTime ParseExact(std::string_view text, const std::vector<Piece>& pattern) {
  // Defaults in the order of Field: day, month and year 1, time zero. A pattern without time
  // fields thus gives midnight.
  int parts[7] = {1, 1, 1, 0, 0, 0, 0};
  std::size_t pos = 0;
  for (const Piece& piece : pattern) {
    if (piece.field == Field::Literal) {
      // `pos` never passes the end, because each step checks the length first, so substr cannot
      // throw; a text that ends early yields a shorter piece and compares unequal.
      if (text.substr(pos, piece.literal.size()) != piece.literal) ThrowNotADate(text);
      pos += piece.literal.size();
      continue;
    }
    const int width = Width(piece.field);
    if (pos + static_cast<std::size_t>(width) > text.size()) ThrowNotADate(text);
    int value = 0;
    for (int i = 0; i < width; ++i) {
      const char c = text[pos + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') ThrowNotADate(text);
      value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(width);
    parts[static_cast<int>(piece.field)] = value;
  }
  // Anything left after the last piece is an error, including trailing blanks.
  if (pos != text.size()) ThrowNotADate(text);
  // FromParts does the calendar checks; its out_of_range is turned into the same FormatError as a
  // wrong shape, so callers handle one kind of failure.
  try {
    return DateTime::FromParts(
        parts[static_cast<int>(Field::Year)], parts[static_cast<int>(Field::Month)],
        parts[static_cast<int>(Field::Day)], parts[static_cast<int>(Field::Hour)],
        parts[static_cast<int>(Field::Minute)], parts[static_cast<int>(Field::Second)],
        parts[static_cast<int>(Field::Millisecond)] * DateTime::kTicksPerMillisecond);
  } catch (const std::out_of_range&) {
    ThrowNotADate(text);  // 31.04.2020 has the right shape but names no day
  }
}

// Pads with zeros on the left but never cuts: 7 at width 4 gives "0007", while a longer number is
// written whole.
void AppendDigits(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// Prints the fields of the value's own clock and ignores its kind, so any zone conversion has to
// happen before the call.
std::string Format(const DateTime& d, const std::vector<Piece>& pattern) {
  std::string out;
  for (const Piece& piece : pattern) {
    switch (piece.field) {
      case Field::Literal:
        out += piece.literal;
        break;
      case Field::Day:
        AppendDigits(out, d.Day(), 2);
        break;
      case Field::Month:
        AppendDigits(out, d.Month(), 2);
        break;
      case Field::Year:
        AppendDigits(out, d.Year(), 4);
        break;
      case Field::Hour:
        AppendDigits(out, d.Hour(), 2);
        break;
      case Field::Minute:
        AppendDigits(out, d.Minute(), 2);
        break;
      case Field::Second:
        AppendDigits(out, d.Second(), 2);
        break;
      case Field::Millisecond:
        // Cut, not rounded: 1,239,999 ticks print as 123. Rounding could reach 1000 and need a
        // carry into the seconds.
        AppendDigits(out, static_cast<int>(d.FractionTicks() / DateTime::kTicksPerMillisecond), 3);
        break;
    }
  }
  return out;
}

// A zone shift past year 1 or 9999 stops at the edge, as the clock of a whole calendar must.
DateTime Clamped(const DateTime& d, bool toUniversal) {
  try {
    return toUniversal ? d.ToUniversalTime() : d.ToLocalTime();
  } catch (const std::out_of_range&) {
    // A zone shift is tiny beside the whole range, so it can fail only near one of the ends, and
    // the half the value lies in tells which.
    const bool nearStart = d.Ticks() < DateTime::kMaxTicks / 2;
    const std::int64_t edge = nearStart ? 0 : DateTime::kMaxTicks;
    return toUniversal ? DateTime::FromTicks(edge, DateTimeKind::Utc)
                       : DateTime::FromTicks(edge, DateTimeKind::Local, d.OffsetMinutes());
  }
}

// Accepts any mix of letter case, such as "NaN.NaN.NaN". Only ASCII letters are folded, so the
// locale has no influence.
bool IsNanDate(std::string_view s) {
  constexpr std::string_view kNan = "nan.nan.nan";
  if (s.size() != kNan.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kNan[i]) return false;
  }
  return true;
}

// Null, empty and the nan text count as no date. Other malformed text is not absent and goes on to
// the parser, which throws.
bool IsAbsentDate(const std::optional<std::string_view>& s) {
  return !s || s->empty() || IsNanDate(*s);
}

}  // namespace

DateTime DateTimeUtils::CreateDate(int year, int month, int day) {
  // Every year has a 1 March; not every year has a 29 February, so the stored dates settled on it.
  if (month == 2 && day == 29) {
    month = 3;
    day = 1;
  }
  return DateTime::FromParts(year, month, day);
}

// An Unspecified date is taken as local time of the system zone here, as ToUniversalTime does.
std::string DateTimeUtils::GetUniversalDateString(const DateTime& date) {
  return Format(Clamped(date, true), UniversalPattern());
}

// No date becomes an empty string, which GetDateTimeFromUniversal reads back as no date.
std::string DateTimeUtils::GetUniversalDateString(const std::optional<DateTime>& date) {
  return date ? GetUniversalDateString(*date) : std::string();
}

std::optional<DateTime> DateTimeUtils::GetDateTimeFromUniversal(
    std::optional<std::string_view> universal) {
  // The nan text is not accepted as absent here; it reaches ParseExact and throws FormatError.
  if (!universal || universal->empty()) return std::nullopt;
  const DateTime parsed = ParseExact(*universal, UniversalPattern());
  // The parsed ticks are labelled Utc first, then shifted to the system zone, so the caller gets a
  // Local value that carries its offset.
  return Clamped(DateTime::FromTicks(parsed.Ticks(), DateTimeKind::Utc), false);
}

// Gives midnight with Unspecified kind. Empty text throws; the nullable variant filters it out
// first.
DateTime DateTimeUtils::FromAppDateFormat(std::string_view str) {
  return ParseExact(str, DayPattern());
}

std::optional<DateTime> DateTimeUtils::FromAppDateFormatToNullableDate(
    std::optional<std::string_view> str) {
  if (IsAbsentDate(str)) return std::nullopt;
  return FromAppDateFormat(*str);
}

std::optional<DateTime> DateTimeUtils::FromAppDateFormatWithTimeToNullableDate(
    std::optional<std::string_view> str) {
  if (IsAbsentDate(str)) return std::nullopt;
  return FromAppDateFormatWithTime(*str);
}

// The separator must be that of the culture current at this call, and the seconds are required.
DateTime DateTimeUtils::FromAppDateFormatWithTime(std::string_view str) {
  return ParseExact(str, DayTimePattern());
}

std::string DateTimeUtils::ToAppDateFormat(const DateTime& date) {
  return Format(date, DayPattern());
}

std::string DateTimeUtils::ToAppDateFormat(const std::optional<DateTime>& date) {
  return date ? ToAppDateFormat(*date) : std::string();
}

// Fractions of a second are not written, so reading the text back gives the start of that second
// with Unspecified kind.
std::string DateTimeUtils::ToAppDateFormatWithTime(const DateTime& date) {
  return Format(date, DayTimePattern());
}

std::string DateTimeUtils::ToAppDateFormatWithTime(const std::optional<DateTime>& date) {
  return date ? ToAppDateFormatWithTime(*date) : std::string();
}

}  // namespace BaseService::Utils
