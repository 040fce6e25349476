// The text toolbox. Case rules, normalisation and character categories come from ICU in the
// current culture; everything that only looks at ASCII works on the UTF-8 bytes directly, so text
// that is not valid UTF-8 passes through those operations untouched.
//
// Index
//   [SECTION] UTF-8 helpers
//   [SECTION] Number text
//   [SECTION] Composite formatting
//   [SECTION] StringUtils
//   [SECTION] StringBuilderCache
#include "BaseService/Utils/StringUtils.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "BaseService/Utils/CompiledPattern.h"
#include "BaseService/Utils/Constants.h"
#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/DateTimeUtils.h"

namespace BaseService::Utils {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] UTF-8 helpers
//-----------------------------------------------------------------------------

icu::UnicodeString ToUnicode(std::string_view s) {
  // Malformed bytes become U+FFFD in the conversion, so text that passes through here and back
  // through ToUtf8 is not preserved byte for byte unless it was valid UTF-8.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string ToUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Falls back to the root locale both for an unnamed culture and for a name ICU can't read as a
// language tag, so callers get a usable locale and no exception.
icu::Locale CurrentLocale() {
  const std::string name = Culture::CurrentName();
  if (name.empty()) return icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(name, status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

std::string ToLowerCurrent(std::string_view s) {
  icu::UnicodeString u = ToUnicode(s);
  u.toLower(CurrentLocale());
  return ToUtf8(u);
}

// The code point starting at byte i and its length; a malformed sequence reads as one byte that is
// no white space.
UChar32 NextCodePoint(std::string_view s, std::size_t i, std::size_t& length) {
  // The caller must pass i below s.size(), because U8_NEXT reads a byte before it checks for the
  // end. On a malformed sequence c comes back negative, and IsWhiteSpace and the width counters
  // below rely on that.
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  length = static_cast<std::size_t>(pos) - i;
  return c;
}

// The mirror of NextCodePoint: reads the code point that ends just before byte `end` and reports
// how many bytes it takes. `end` must be greater than zero.
UChar32 PreviousCodePoint(std::string_view s, std::size_t end, std::size_t& length) {
  int32_t pos = static_cast<int32_t>(end);
  UChar32 c = 0;
  U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, pos, c);
  length = end - static_cast<std::size_t>(pos);
  return c;
}

// The sign test keeps the negative value of a malformed sequence away from the ICU lookup.
bool IsWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// Trims Unicode white space, not just ASCII blanks, by stepping whole code points inwards from
// both ends. The result is a view into the caller's bytes, so it must not outlive them. Text that
// is all blanks gives an empty view.
std::string_view TrimWhite(std::string_view s) {
  // `length` is filled in by the call in each loop condition before the loop body uses it.
  std::size_t begin = 0, end = s.size(), length = 0;
  while (begin < end && IsWhiteSpace(NextCodePoint(s, begin, length))) begin += length;
  while (end > begin && IsWhiteSpace(PreviousCodePoint(s, end, length))) end -= length;
  return s.substr(begin, end - begin);
}

// Removes U+0020 only; tabs, line breaks and no-break spaces stay. ToDecimal relies on this when
// it goes on to strip control blanks by itself.
std::string RemoveSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// Replaces from left to right in one pass and never rescans what it has written: with "--" to "-",
// the text "a---b" becomes "a--b". `from` must not be empty, since `pos` would then never advance
// and the loop would not end.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

// Folds only A to Z, so the answer doesn't depend on the current culture, and comparing sizes
// first is valid because folding never changes the byte count.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Bytes of `s` holding its first `units` UTF-16 code units, never ending inside a code point.
// A malformed byte counts as one unit, as it would once replaced by U+FFFD.
std::size_t PrefixBytesForUnits(std::string_view s, std::size_t units) {
  // For "a😀b" and two units, "a" counts one, the emoji would bring the count to three, so the loop
  // stops and returns one byte. The result can therefore hold fewer units than were asked for.
  std::size_t pos = 0, counted = 0, length = 0;
  while (pos < s.size()) {
    const UChar32 c = NextCodePoint(s, pos, length);
    const std::size_t width = c > 0xFFFF ? 2 : 1;
    if (counted + width > units) break;
    counted += width;
    pos += length;
  }
  return pos;
}

// Counts as PrefixBytesForUnits does: two units above U+FFFF, otherwise one, malformed input
// included. Truncate depends on the two agreeing.
std::size_t Utf16Length(std::string_view s) {
  std::size_t pos = 0, counted = 0, length = 0;
  while (pos < s.size()) {
    counted += NextCodePoint(s, pos, length) > 0xFFFF ? 2 : 1;
    pos += length;
  }
  return counted;
}

[[noreturn]] void ThrowParseFailure(const std::string& normalised) {
  throw std::runtime_error("Failed to parse input to long! (value == " + normalised + ")");
}

//-----------------------------------------------------------------------------
// [SECTION] Number text
//-----------------------------------------------------------------------------

// A number as plain decimal digits: sign, integer digits (no leading zeros beyond one) and
// fraction digits.
struct PlainNumber {
  // The sign is held apart from the digits, so rounding works on the magnitude alone and Compose
  // decides at the end whether a minus is shown.
  bool negative = false;
  std::string integer = "0";
  std::string fraction;
};

// Splits text without checking it: the caller must supply an optional ASCII minus, digits and at
// most one point. "-.5" gives negative, "0" and "5"; text with no point leaves the fraction empty.
PlainNumber FromPlainText(std::string_view text) {
  PlainNumber n;
  if (!text.empty() && text.front() == '-') {
    n.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  n.integer = std::string(text.substr(0, point));
  if (point != std::string_view::npos) n.fraction = std::string(text.substr(point + 1));
  if (n.integer.empty()) n.integer = "0";
  return n;
}

// Fifteen significant digits first, as the library's number text always showed doubles.
PlainNumber FromDouble(double v) {
  PlainNumber n;
  // Negative zero counts as positive here.
  n.negative = std::signbit(v) && v != 0;
  // Precision 14 puts one digit before the point and 14 after it, fifteen in all. This decides
  // later rounding: 2.675 is stored slightly below that value, but its fifteen digits read
  // 2.67500000000000, so two places give 2.68. The value must be finite, as infinity and NaN have
  // no 'e' to find.
  std::array<char, 40> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                               std::chars_format::scientific, 14);
  const std::string_view sci(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus in front of the exponent has to be skipped
  // by hand.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  // The exponent says where the point goes among the digits. 1234.5 has exponent 3, so four digits
  // go to the integer part. 1e20 needs 21 integer digits and is padded with six zeros.
  if (exponent >= 0) {
    const auto intCount = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() < intCount) digits.append(intCount - digits.size(), '0');
    n.integer = digits.substr(0, intCount);
    n.fraction = digits.substr(intCount);
  } else {
    n.integer = "0";
    // 0.05 has exponent -2, so one zero goes in front of its digits and the fraction starts "05".
    n.fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return n;
}

// Rounds half away from zero to exactly `places` fraction digits.
void RoundTo(PlainNumber& n, int places) {
  const auto keep = static_cast<std::size_t>(places);
  if (n.fraction.size() <= keep) {
    n.fraction.append(keep - n.fraction.size(), '0');
    return;
  }
  // The first dropped digit alone settles rounding half away from zero; later digits can't change
  // the outcome.
  const bool up = n.fraction[keep] >= '5';
  n.fraction.resize(keep);
  if (!up) return;
  // Integer and fraction are joined so that a carry can run across the point. 9.995 at two places
  // becomes "999", turns to "000" with i at -1, gets a leading '1' and is split again as "10" and
  // "00".
  std::string all = n.integer + n.fraction;
  int i = static_cast<int>(all.size()) - 1;
  for (; i >= 0; --i) {
    if (all[static_cast<std::size_t>(i)] == '9') {
      all[static_cast<std::size_t>(i)] = '0';
    } else {
      ++all[static_cast<std::size_t>(i)];
      break;
    }
  }
  // Only when every digit was a nine does the loop run off the front, and then the number needs
  // one more digit.
  if (i < 0) all.insert(all.begin(), '1');
  // The split counts from the right, because the carry may have made the integer part longer.
  n.integer = all.substr(0, all.size() - keep);
  n.fraction = all.substr(all.size() - keep);
}

// Looks at the digits rather than the original value, so a number that was rounded down to nothing
// counts as zero.
bool IsZero(const PlainNumber& n) {
  return std::all_of(n.integer.begin(), n.integer.end(), [](char c) { return c == '0'; }) &&
         std::all_of(n.fraction.begin(), n.fraction.end(), [](char c) { return c == '0'; });
}

std::string Grouped(const std::string& digits, const std::string& separator) {
  std::string out;
  // The first group takes the one to three digits left over, so every later group has exactly
  // three: "1234567" starts with "1" and goes on with "234" and "567".
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    out += separator;
    out.append(digits, i, 3);
  }
  return out;
}

std::string MinusSign() {
  // The culture's minus, as its integer text shows it.
  const std::string minusOne = Culture::FormatInt64(-1);
  // Cuts the single byte of the digit 1 and keeps whatever stands before it, so a minus sign of
  // several bytes comes through whole.
  return minusOne.substr(0, minusOne.size() - 1);
}

// Takes its number by value because it strips leading zeros from it. The sign and separators of
// the current culture are put in here, which is why the steps before it work on plain ASCII
// digits.
std::string Compose(PlainNumber n, bool group) {
  while (n.integer.size() > 1 && n.integer.front() == '0') n.integer.erase(0, 1);
  // The zero check runs after any rounding, so -0.001 shown with two places gives "0.00" and not
  // "-0.00".
  std::string out = n.negative && !IsZero(n) ? MinusSign() : std::string();
  out += group ? Grouped(n.integer, Culture::GroupSeparator()) : n.integer;
  if (!n.fraction.empty()) out += Culture::DecimalSeparator() + n.fraction;
  return out;
}

// Shortest text that reads back as the same double; exponent form past 15 integer digits or
// below 1e-5, as number text of the library always looked.
std::string ShortestDouble(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? MinusSign() + "Infinity" : "Infinity";
  // With no precision given, to_chars writes the fewest digits that still read back as the same
  // double, in contrast to the fixed fifteen of FromDouble.
  std::array<char, 40> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                         std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  const std::size_t e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  const std::string sign = std::signbit(v) && v != 0 ? MinusSign() : std::string();
  // The exponent is that of the first digit. 123456789012345 has exponent 14 and is written out,
  // 1e15 becomes "1E+15", 0.00001 has exponent -5 and is written out, and 1.5e-7 becomes "1.5E-07"
  // where the decimal mark is a point.
  if (exponent >= 15 || exponent < -5) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += Culture::DecimalSeparator() + digits.substr(1);
    std::string exp = std::to_string(std::abs(exponent));
    // The exponent is shown with at least two digits.
    if (exp.size() < 2) exp.insert(0, "0");
    return out + (exponent < 0 ? "E-" : "E+") + exp;
  }
  // `negative` stays false on purpose here: the sign is already in `sign`, and setting it too
  // would make Compose write a second minus.
  PlainNumber n;
  if (exponent >= 0) {
    const auto intCount = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() < intCount) digits.append(intCount - digits.size(), '0');
    n.integer = digits.substr(0, intCount);
    n.fraction = digits.substr(intCount);
  } else {
    n.fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return sign + Compose(n, false);
}

// Decimal's own text is split at its point and put together again, which swaps in the culture's
// minus and decimal mark without a detour through a double that could lose digits.
std::string DecimalText(const Decimal& m) {
  PlainNumber n = FromPlainText(m.ToString());
  return Compose(n, false);
}

//-----------------------------------------------------------------------------
// [SECTION] Composite formatting
//-----------------------------------------------------------------------------

[[noreturn]] void ThrowBadFormat() {
  throw FormatError("Input string was not in a correct format.");
}

// Brings the numeric kinds to one digit form for the D, F and N specifiers. Null and Text must not
// get here, since the default branch reads the Decimal member; WithSpecifier returns before that
// for both.
PlainNumber PlainOf(const detail::FormatArg& a) {
  using Kind = detail::FormatArg::Kind;
  switch (a.kind) {
    case Kind::Signed: {
      PlainNumber n;
      n.negative = a.i < 0;
      // Negating after the cast to unsigned is well defined for the smallest value too:
      // -9223372036854775808 gives 9223372036854775808, which a signed negation could not hold.
      const std::uint64_t magnitude =
          a.i < 0 ? 0 - static_cast<std::uint64_t>(a.i) : static_cast<std::uint64_t>(a.i);
      n.integer = std::to_string(magnitude);
      return n;
    }
    case Kind::Unsigned: {
      PlainNumber n;
      n.integer = std::to_string(a.u);
      return n;
    }
    case Kind::Floating:
      return FromDouble(a.d);
    default:
      return FromPlainText(a.m.ToString());
  }
}

// Formats one argument by a letter and an optional number of digits, such as "F2". An empty
// specifier acts as G. Unknown letters, trailing characters after the number and counts above 99
// raise FormatError.
std::string WithSpecifier(const detail::FormatArg& a, std::string_view specifier) {
  using Kind = detail::FormatArg::Kind;
  if (a.kind == Kind::Null || a.kind == Kind::Text) return detail::Render(a);  // text takes none
  const char letter = specifier.empty() ? 'G' : specifier.front();
  // -1 stands for "no count given", which F and N turn into two places and which D and X treat as
  // no padding.
  int digits = -1;
  if (specifier.size() > 1) {
    const auto r =
        std::from_chars(specifier.data() + 1, specifier.data() + specifier.size(), digits);
    if (r.ec != std::errc() || r.ptr != specifier.data() + specifier.size() || digits > 99)
      ThrowBadFormat();
  }
  // D and X work on integers only and raise FormatError for Floating and Exact arguments.
  const bool integer = a.kind == Kind::Signed || a.kind == Kind::Unsigned;
  // Must come before the switch, because FromDouble can't handle infinity or NaN. As a result
  // these values print as their names under any letter.
  if (a.kind == Kind::Floating && !std::isfinite(a.d)) return detail::Render(a);
  switch (letter) {
    case 'G':
    case 'g':
      if (specifier.size() > 1) ThrowBadFormat();
      return detail::Render(a);
    case 'D':
    case 'd': {
      if (!integer) ThrowBadFormat();
      PlainNumber n = PlainOf(a);
      // The count is a minimum and covers digits only, not the sign: -42 with "D5" gives "-00042".
      if (digits > 0 && n.integer.size() < static_cast<std::size_t>(digits))
        n.integer.insert(0, static_cast<std::size_t>(digits) - n.integer.size(), '0');
      std::string out = n.negative ? MinusSign() : std::string();
      return out + n.integer;
    }
    case 'X':
    case 'x': {
      if (!integer) ThrowBadFormat();
      // Hex shows the two's complement bits, so a negative number has no minus sign.
      std::uint64_t bits = a.kind == Kind::Signed ? static_cast<std::uint64_t>(a.i) : a.u;
      // The widening to 64 bits copies the sign upwards, and the mask cuts the value back to the
      // argument's own size: -1 held in one byte gives "ff" and not sixteen digits. Eight bytes
      // are left out because a shift by 64 is undefined.
      if (a.bytes < 8) bits &= (std::uint64_t{1} << (8 * a.bytes)) - 1;
      std::array<char, 20> buf{};
      const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), bits, 16);
      std::string hex(buf.data(), r.ptr);
      if (letter == 'X') std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
      if (digits > 0 && hex.size() < static_cast<std::size_t>(digits))
        hex.insert(0, static_cast<std::size_t>(digits) - hex.size(), '0');
      return hex;
    }
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      PlainNumber n = PlainOf(a);
      // F and N differ only in grouping: 1234.5 gives "1234.50" with F and "1,234.50" with N in a
      // culture that groups with commas.
      RoundTo(n, digits < 0 ? 2 : digits);
      return Compose(n, letter == 'N' || letter == 'n');
    }
    default:
      ThrowBadFormat();
  }
}

// A positive alignment pads on the left and a negative one on the right. Width is measured in
// UTF-16 units, not bytes, so accented letters don't upset columns. Text longer than the width is
// written in full.
void AppendAligned(std::string& out, const std::string& text, int alignment) {
  const std::size_t width = static_cast<std::size_t>(std::abs(alignment));
  const std::size_t length = Utf16Length(text);
  const std::size_t pad = width > length ? width - length : 0;
  if (alignment > 0) out.append(pad, ' ');
  out += text;
  if (alignment < 0) out.append(pad, ' ');
}

//-----------------------------------------------------------------------------
// [SECTION] StringUtils
//-----------------------------------------------------------------------------

// "\d+ \d*" found anywhere is exactly "a digit followed by a space" found anywhere; this form
// matches in linear time, where the long one backtracks quadratically over a long run of digits.
const CompiledPattern& DigitsSpaceDigits() {
  // Built once on first use and never deleted, so the reference stays valid even while other
  // static objects are being destroyed.
  static const CompiledPattern* pattern = new CompiledPattern(R"(\d )");
  return *pattern;
}

}  // namespace

namespace detail {

// The form used when no specifier is given. Null prints as nothing rather than raising an error.
std::string Render(const FormatArg& a) {
  switch (a.kind) {
    case FormatArg::Kind::Null:
      return {};
    case FormatArg::Kind::Text:
      return a.text;
    case FormatArg::Kind::Signed:
      return Culture::FormatInt64(a.i);
    case FormatArg::Kind::Unsigned:
      return std::to_string(a.u);
    case FormatArg::Kind::Floating:
      return ShortestDouble(a.d);
    case FormatArg::Kind::Exact:
      return DecimalText(a.m);
  }
  return {};
}

// Copies literal text byte by byte and replaces each "{index,alignment:specifier}" item. With
// "{0,-8:F1}" and 2.25, the specifier is "F1", the alignment -8 and the index 0; the result is
// "2.3" (with a decimal point culture) followed by five spaces.
std::string FormatComposite(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size());
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // A closing brace met here belongs to no item, so it is accepted only when doubled.
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out.push_back('}');
        i += 2;
        continue;
      }
      ThrowBadFormat();
    }
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    // The first closing brace ends the item, so a specifier can't contain one.
    const std::size_t close = format.find('}', i);
    if (close == std::string_view::npos) ThrowBadFormat();
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view specifier;
    // The colon is split off before the comma is looked for, so a comma inside the specifier is
    // not mistaken for an alignment.
    if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      specifier = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    int alignment = 0;
    if (const std::size_t comma = item.find(','); comma != std::string_view::npos) {
      // from_chars skips no blanks, so they are trimmed first; "{0, 5}" is therefore accepted.
      std::string_view a = TrimWhite(item.substr(comma + 1));
      const bool minus = !a.empty() && a.front() == '-';
      if (minus) a.remove_prefix(1);
      const auto r = std::from_chars(a.data(), a.data() + a.size(), alignment);
      // The limit of one million keeps a format string from asking for enormous padding.
      if (a.empty() || r.ec != std::errc() || r.ptr != a.data() + a.size() || alignment > 1'000'000)
        ThrowBadFormat();
      if (minus) alignment = -alignment;
      item = item.substr(0, comma);
    }
    item = TrimWhite(item);
    std::size_t index = 0;
    // Reading into an unsigned type makes "-1" a format error here, not an index error below.
    // Requiring r.ptr at the end rejects trailing characters such as in "0x".
    const auto r = std::from_chars(item.data(), item.data() + item.size(), index);
    if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size()) ThrowBadFormat();
    if (index >= args.size())
      throw FormatError(
          "Index (zero based) must be greater than or equal to zero and less than the size of the "
          "argument list.");
    AppendAligned(out, WithSpecifier(args[index], specifier), alignment);
    i = close + 1;
  }
  return out;
}

// The caller reports a null source as a flag, and that is checked first, so it wins when both
// arguments are bad.
void CheckJoinArguments(bool sourceIsNull, std::string_view separator) {
  if (sourceIsNull) throw std::invalid_argument("Parameter source can not be null.");
  if (separator.empty())
    throw std::invalid_argument("Parameter separator can not be null or empty.");
}

}  // namespace detail

std::int32_t StringUtils::ToInt(std::string_view input) {
  const std::string_view trimmed = TrimWhite(input);
  if (const auto v = Culture::ParseInt(trimmed)) return *v;
  // Reached only after parsing failed, to tell the two causes apart: "99999999999" is all digits
  // and raises out_of_range, while "12a" or an empty text raises FormatError.
  std::string_view digits = trimmed;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw std::out_of_range("Value was either too large or too small for an Int32.");
  ThrowBadFormat();
}

// Accepts only the two words, in any ASCII case and with blanks around them. "1" and "0" raise
// FormatError, although IsBoool says yes to them.
bool StringUtils::ToBool(std::string_view input) {
  const std::string_view trimmed = TrimWhite(input);
  if (EqualsIgnoreAsciiCase(trimmed, "true")) return true;
  if (EqualsIgnoreAsciiCase(trimmed, "false")) return false;
  throw FormatError("String was not recognized as a valid Boolean.");
}

std::string StringUtils::FormatDecimal(const Decimal& input) {
  PlainNumber n = FromPlainText(input.ToString());
  // Two decimals: the default of nearly every culture's number format.
  RoundTo(n, 2);
  // Compose is told not to group, so a comma in the number can only be the decimal mark: 1234.5
  // reads "1234,50" in a decimal-comma culture and leaves as "1234.50".
  return ReplaceAll(Compose(n, false), ",", ".");
}

std::string StringUtils::AddStringAtTheEnd(std::string_view original, std::string_view toAdd,
                                           std::string_view separator) {
  // An empty `toAdd` is a suffix of everything, so the original then comes back without the
  // separator.
  if (original.ends_with(toAdd)) return std::string(original);
  std::string out(original);
  out.append(separator);
  out.append(toAdd);
  return out;
}

// Treats a missing original as empty text, so the result is never null. Truncate uses this form to
// add its ending.
std::string StringUtils::AddStringAtTheEnd(std::optional<std::string_view> original,
                                           std::string_view toAdd) {
  const std::string_view text = original.value_or(std::string_view());
  if (text.ends_with(toAdd)) return std::string(text);
  std::string out(text);
  out.append(toAdd);
  return out;
}

std::string StringUtils::ToDateString(const DateTime& value) {
  return DateTimeUtils::ToAppDateFormatWithTime(value);
}

// Null stays null and empty stays empty; a colon is added only to text that has none at its end.
std::optional<std::string> StringUtils::EnsureDoubleDot(
    std::optional<std::string_view> inputString) {
  if (!inputString) return std::nullopt;
  std::string out(*inputString);
  if (!out.empty() && !out.ends_with(':')) out.push_back(':');
  return out;
}

std::string StringUtils::Repeat(std::string_view source, int times) {
  // This check has to come before the cast in reserve, where a negative count would turn into a
  // huge size.
  if (times < 0) throw std::invalid_argument("Parameter times can not be negative.");
  std::string out;
  out.reserve(source.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out.append(source);
  return out;
}

std::string StringUtils::RemoveIfStartsWith(std::string_view original,
                                            std::string_view textToRemove) {
  // Takes off one occurrence only: removing "ab" from "ababc" leaves "abc".
  if (original.starts_with(textToRemove)) original.remove_prefix(textToRemove.size());
  return std::string(original);
}

std::string StringUtils::AddWithDelimiter(std::optional<std::string_view> original,
                                          std::string_view toAdd, std::string_view delimiter) {
  // The delimiter is left out when there is nothing before it, so a list can be built up in a loop
  // starting from null.
  if (!original || original->empty()) return std::string(toAdd);
  std::string out(*original);
  out.append(delimiter);
  out.append(toAdd);
  return out;
}

std::optional<std::string> StringUtils::SafeTrim(std::optional<std::string_view> original) {
  if (!original) return std::nullopt;
  return std::string(TrimWhite(*original));
}

// Null means the key is missing. A key stored with an empty value gives empty text, and callers
// can tell the two apart.
std::optional<std::string> StringUtils::GetDataFromDictionnary(
    const std::map<std::string, std::string>& data, const std::string& key) {
  const auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> StringUtils::GetstringDataFromDictionnary(
    const std::map<std::string, std::string>& data, const std::string& key,
    std::optional<std::string_view> defaultValue) {
  // A stored value wins even when it is empty; the default counts only for a missing key, and an
  // empty default comes back as null.
  if (auto value = GetDataFromDictionnary(data, key)) return value;
  if (!defaultValue || defaultValue->empty()) return std::nullopt;
  return std::string(*defaultValue);
}

std::string StringUtils::ReturnStringForValidUrl(std::string_view str) {
  // Accents must go before the ASCII filter below: "é" becomes "e" here, whereas the filter would
  // drop its bytes altogether.
  std::string text = RemoveDiacriticsFromString(str);
  std::replace(text.begin(), text.end(), ' ', '-');
  text = ReplaceAll(text, "--", "-");
  std::string kept;
  kept.reserve(text.size());
  for (const char ch : text) {
    // The cast matters where char is signed, as bytes above 127 would otherwise compare as
    // negative numbers.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 48 && c <= 57) || (c >= 65 && c <= 122) || c == 45 || c == 47) kept.push_back(ch);
  }
  return ToLowerCurrent(kept);
}

std::string StringUtils::RemoveDiacriticsFromString(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // ICU calls do nothing once `status` holds a failure, so a single check covers both lookups.
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data is missing");
  // Decomposition splits "é" into "e" and a combining accent, which the loop then leaves out.
  // Letters with no decomposition, such as "ø", stay as they are.
  const icu::UnicodeString decomposed = nfd->normalize(ToUnicode(text), status);
  icu::UnicodeString bases;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bases.append(c);
    // Steps by one or two units so that a surrogate pair is read once, as a whole.
    i += U16_LENGTH(c);
  }
  // Recomposing is needed because decomposition also takes apart text that loses no mark, such as
  // Hangul syllables.
  const icu::UnicodeString composed = nfc->normalize(bases, status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
  return ToUtf8(composed);
}

// Stricter than RemoveDiacriticsFromString: after decomposition everything outside ASCII is
// dropped, so "é" gives 'e' but "ß" gives nothing.
std::vector<char> StringUtils::RemoveDiacritics(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data is missing");
  const icu::UnicodeString decomposed = nfd->normalize(ToUnicode(s), status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
  std::vector<char> out;
  out.reserve(static_cast<std::size_t>(decomposed.length()));
  for (int32_t i = 0; i < decomposed.length(); ++i) {
    // Going unit by unit is enough, since both halves of a surrogate pair lie above 127 and are
    // dropped.
    const char16_t unit = decomposed.charAt(i);
    if (unit < 128) out.push_back(static_cast<char>(unit));
  }
  return out;
}

std::string StringUtils::EscapeJS(std::optional<std::string_view> value) {
  if (!value || value->empty()) return {};
  std::string out;
  out.reserve(value->size() + 8);
  // One pass gives what the ordered replacements give: only characters of the input get escaped.
  for (const char c : *value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
      // Each line-break character becomes a space of its own, so "\r\n" gives two.
      case '\r':
        out.push_back(' ');
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

bool StringUtils::IsInteger(std::optional<std::string_view> expression) {
  if (!expression) return false;
  // The excluding pattern is tried first and overrules a match of the second one.
  if (Constants::NotIntPattern().Find(*expression)) return false;
  return Constants::IntPattern().Find(*expression);
}

bool StringUtils::IsBoool(std::optional<std::string_view> expression) {
  if (!expression) return false;
  const std::string lower = ToLowerCurrent(*expression);
  return lower == "0" || lower == "1" || lower == "true" || lower == "false";
}

std::string StringUtils::ToDecimalString(std::string_view original) {
  if (!DigitsSpaceDigits().Find(original)) return std::string(original);
  // Once a digit followed by a space is found anywhere, every space in the text goes, not only the
  // one matched: "1 234 kg" becomes "1234kg".
  return RemoveSpaces(original);
}

// False means there was no input, not that the input was bad: text that can't be parsed throws,
// and `result` is then 0.
bool StringUtils::ToLong(std::optional<std::string_view> input, std::int64_t& result) {
  result = 0;
  if (!input || input->empty()) return false;
  const std::string text = RemoveSpaces(*input);
  const auto value = Culture::ParseInt64(text);
  if (!value) ThrowParseFailure(text);
  result = *value;
  return true;
}

bool StringUtils::ToDouble(std::optional<std::string_view> input, double& result,
                           std::optional<double> defaultValue) {
  result = 0;
  if (!input || input->empty()) {
    // The default is used for missing or empty input only, and the return value is still false.
    // Bad text throws whether or not a default was given.
    if (defaultValue) result = *defaultValue;
    return false;
  }
  // Spaces go first and commas turn into points, so "1 234,5" is read as "1234.5".
  const std::string text = ReplaceAll(RemoveSpaces(*input), ",", ".");
  // The point is the decimal mark now, whatever the culture: read in a decimal-comma culture's
  // rules it would be a group separator, and "1,5" would come out as 15.
  const auto value = Culture::ParseInvariantFloat(text);
  if (!value) ThrowParseFailure(text);
  result = *value;
  return true;
}

bool StringUtils::ToDecimal(std::optional<std::string_view> input, Decimal& result,
                            std::optional<Decimal> defaultValue) {
  result = Decimal();
  if (!input || input->empty()) {
    if (defaultValue) result = *defaultValue;
    return false;
  }
  const std::string text = ReplaceAll(RemoveSpaces(*input), ",", ".");
  // As ToDouble: the point is the decimal mark. Blanks around the number and a leading sign, the
  // culture's or ASCII, are allowed; no exponent.
  std::string_view rest = text;
  while (!rest.empty() && rest.front() >= '\t' && rest.front() <= '\r') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() >= '\t' && rest.back() <= '\r') rest.remove_suffix(1);
  // The culture's minus is tried before the ASCII one because it may be a different character of
  // several bytes, which is why its whole size is removed.
  const std::string minus = MinusSign();
  bool negative = false;
  if (rest.starts_with(minus)) {
    negative = true;
    rest.remove_prefix(minus.size());
  } else if (rest.starts_with("-")) {
    negative = true;
    rest.remove_prefix(1);
  } else if (rest.starts_with("+")) {
    rest.remove_prefix(1);
  }
  // Only digits and points go on to Decimal::Parse, so a second sign, an exponent or a remaining
  // blank ends in ThrowParseFailure.
  const bool plain = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  const auto value =
      plain ? Decimal::Parse((negative ? "-" : "") + std::string(rest)) : std::optional<Decimal>();
  if (!value) ThrowParseFailure(text);
  result = *value;
  return true;
}

std::string StringUtils::AddStringAtTheBegining(std::string_view original, std::string_view toAdd,
                                                std::string_view separator) {
  if (original.starts_with(toAdd)) return std::string(original);
  std::string out(toAdd);
  out.append(original);
  out.append(separator);
  return out;
}

// Drops everything from '<' to the next '>', both included: "a<b>c</b>d" gives "acd". It knows no
// quoting, a lone '>' is dropped as well, and an unclosed '<' removes the rest of the text.
std::string StringUtils::StripTagsCharArray(std::optional<std::string_view> source) {
  if (!source || source->empty()) return {};
  std::string out;
  out.reserve(source->size());
  bool inside = false;
  for (const char c : *source) {
    if (c == '<') {
      inside = true;
    } else if (c == '>') {
      inside = false;
    } else if (!inside) {
      out.push_back(c);
    }
  }
  return out;
}

std::string StringUtils::RemoveIfEndsWith(std::string_view original,
                                          std::string_view textToRemove) {
  // Takes off one occurrence only, like RemoveIfStartsWith.
  if (original.ends_with(textToRemove)) original.remove_suffix(textToRemove.size());
  return std::string(original);
}

// `charsCount` is in UTF-16 units and limits the kept text, not the result, since `endsWith` is
// added on top. "hello world again" cut at 13 keeps "hello world a", goes back to the last space
// when words must stay whole, and with "..." gives "hello world...".
std::optional<std::string> StringUtils::Truncate(std::optional<std::string_view> inputString,
                                                 int charsCount, std::string_view endsWith,
                                                 bool dontCutWords) {
  if (!inputString) return std::nullopt;
  const std::string_view text = *inputString;
  if (text.empty()) return std::string();
  if (charsCount < 0) throw std::invalid_argument("Parameter charsCount can not be negative.");
  // Text that already fits comes back unchanged, without the ending.
  if (static_cast<std::size_t>(charsCount) >= Utf16Length(text)) return std::string(text);
  std::string_view prefix =
      text.substr(0, PrefixBytesForUnits(text, static_cast<std::size_t>(charsCount)));
  if (dontCutWords) {
    const std::size_t space = prefix.rfind(' ');
    // A space at position 0 is ignored, because cutting there would leave nothing of the text.
    if (space != std::string_view::npos && space > 0) prefix = prefix.substr(0, space);
  }
  return AddStringAtTheEnd(std::optional<std::string_view>(prefix), endsWith);
}

std::vector<std::string> StringUtils::Split_(std::optional<std::string_view> original,
                                             char16_t splitCharacter) {
  std::vector<std::string> out;
  if (!original || original->empty()) return out;
  // A lone surrogate is no character of UTF-8 text, so it splits nothing.
  if (U16_IS_SURROGATE(splitCharacter)) {
    out.emplace_back(TrimWhite(*original));
    return out;
  }
  std::string separator;
  {
    // The separator may take up to three bytes in UTF-8, so the search is for a string and the
    // step forward uses its size.
    icu::UnicodeString u(static_cast<UChar>(splitCharacter));
    separator = ToUtf8(u);
  }
  std::string_view rest = *original;
  while (true) {
    const std::size_t hit = rest.find(separator);
    const std::string_view piece = rest.substr(0, hit);
    // Emptiness is tested before trimming: "a,,b" gives two pieces, but "a, ,b" gives three, the
    // middle one empty.
    if (!piece.empty()) out.emplace_back(TrimWhite(piece));
    if (hit == std::string_view::npos) break;
    rest.remove_prefix(hit + separator.size());
  }
  return out;
}

std::string StringUtils::FileSize(std::int64_t size) {
  constexpr std::int64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
  // Negative sizes end up here as well. The later steps divide whole numbers and cut off the
  // remainder, so 2047 gives "1KB".
  if (size < kKb) return Culture::FormatInt64(size) + " bytes";
  if (size < kMb) return Culture::FormatInt64(size / kKb) + "KB";
  if (size < kGb) return Culture::FormatInt64(size / kMb) + "MB";
  return Culture::FormatInt64(size / kGb) + "GB";
}

std::string StringUtils::FileSize2(std::int64_t size) {
  const std::int64_t thousands = size / 1000;
  const std::string separator = Culture::DecimalSeparator();
  if (thousands <= 0) {
    // Zero and negative sections: "0.00", the magnitude without a sign.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(thousands);
    return std::to_string(magnitude) + separator + "00";
  }
  // "### ### ### ###": a literal space is written only where a digit stands to its left.
  const std::string digits = std::to_string(thousands);
  std::string out;
  const std::size_t placeholders = 12;
  // Digits beyond the twelve placeholders go in front without spaces. 1234567890123 has one such
  // digit, so it reads "1234 567 890 123".
  const std::size_t overflow = digits.size() > placeholders ? digits.size() - placeholders : 0;
  out.append(digits, 0, overflow);
  const std::string tail = digits.substr(overflow);
  const std::size_t first = tail.size() % 3 == 0 ? 3 : tail.size() % 3;
  out.append(tail, 0, first);
  for (std::size_t i = first; i < tail.size(); i += 3) {
    out.push_back(' ');
    out.append(tail, i, 3);
  }
  return out + separator + "000000";
}

//-----------------------------------------------------------------------------
// [SECTION] StringBuilderCache
//-----------------------------------------------------------------------------

namespace {
// Holds at most one spare buffer for each thread, so no locking is needed.
thread_local std::optional<std::string> t_cachedBuilder;
}  // namespace

// Hands over the spare buffer and empties the slot, so a second Allocate before a Free gets a
// fresh string and two users never share one. Clearing drops the old text, while the memory it had
// can be used again.
std::string StringUtils::StringBuilderCache::Allocate() {
  if (t_cachedBuilder) {
    std::string sb = std::move(*t_cachedBuilder);
    t_cachedBuilder.reset();
    sb.clear();
    return sb;
  }
  return {};
}

// Replaces whatever is in the slot, so of several buffers given back in a row only the last is
// kept.
void StringUtils::StringBuilderCache::Free(std::string sb) { t_cachedBuilder = std::move(sb); }

std::string StringUtils::StringBuilderCache::ReturnAndFree(std::string sb) {
  // A copy is needed: the caller gets its own text, while the original, with its larger buffer,
  // goes back to the slot for the next Allocate.
  std::string text = sb;
  t_cachedBuilder = std::move(sb);
  return text;
}

}  // namespace BaseService::Utils
