// Text toolbox of the service library: numbers to and from text, clean-up for addresses and
// scripts, joining sequences, file-size labels, and a per-thread reusable text builder.
//
// How null text is carried: the library has always told a null text from the empty one. Text
// that may be null is a std::optional<std::string_view> parameter (std::nullopt is null; never pass
// nullptr) and a std::optional<std::string> result. Where a null could only raise an argument
// error, the parameter is a plain std::string_view, so a null cannot be passed at all. A sequence
// that may be null is passed by pointer (nullptr is null); its elements are null when they are an
// empty std::optional or a null pointer. All text is UTF-8; where a length or a position is given
// in characters, it counts UTF-16 code units, as the stored texts were always measured.
//
// Errors: FormatError for text that is no number or no boolean, std::out_of_range for a number
// too large for its type, std::invalid_argument for a forbidden argument, and std::runtime_error
// with the library's message ("Failed to parse input to long! (value == ...)") from the ToLong,
// ToDouble and ToDecimal family.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/Decimal.h"
#include "BaseService/Utils/FormatError.h"

namespace BaseService::Utils {

namespace detail {
/// How one value is written by FormatWith and the joining operations.
struct FormatArg {
  enum class Kind { Null, Text, Signed, Unsigned, Floating, Exact };
  Kind kind = Kind::Null;
  std::string text;  // Text; also the fallback rendering of any other kind
  std::int64_t i = 0;
  std::uint64_t u = 0;
  int bytes = 8;  // width of an integer, for hexadecimal text of negatives
  double d = 0;
  Decimal m;
};

/// `v` converted for formatting: text, a number, or null (an empty optional, a null pointer).
template <class T>
FormatArg MakeArg(const T& v);

/// The text of a plain argument, with no format specifier: numbers in the current culture, a bool
/// as "True" / "False", a null as "".
std::string Render(const FormatArg& arg);
/// Composite formatting over already converted arguments.
std::string FormatComposite(std::string_view format, const std::vector<FormatArg>& args);
/// Throws the joining operations' argument errors, testing the source before the separator.
void CheckJoinArguments(bool sourceIsNull, std::string_view separator);
}  // namespace detail

/// Static text operations. "White space" is the Unicode White_Space set; "ordinal" compares code
/// units; "the current culture" is Culture's, for number text and for case rules.
class StringUtils {
 public:
  StringUtils() = delete;

  /// The text trimmed of white space and read as a 32-bit integer in the current culture. Throws
  /// FormatError for no integer, std::out_of_range for one beyond 32 bits.
  static std::int32_t ToInt(std::string_view input);
  /// The trimmed text read as "true" or "false" in any letter case; FormatError otherwise.
  static bool ToBool(std::string_view input);
  /// Fixed-point text with two decimals (rounded half away from zero), the culture's separator,
  /// then every "," replaced by ".".
  static std::string FormatDecimal(const Decimal& input);
  /// `original` unchanged when it ends with `toAdd` (ordinal), else original + separator + toAdd.
  static std::string AddStringAtTheEnd(std::string_view original, std::string_view toAdd,
                                       std::string_view separator);
  /// A null `original` counts as empty; unchanged when it ends with `toAdd`, else original + toAdd.
  static std::string AddStringAtTheEnd(std::optional<std::string_view> original,
                                       std::string_view toAdd);
  /// `value` as Constants::DateTimeFormat ("dd.MM.yyyy HH:mm:ss", the culture's time separator).
  static std::string ToDateString(const DateTime& value);
  /// Null or empty unchanged; otherwise ":" appended unless the text already ends with one.
  static std::optional<std::string> EnsureDoubleDot(std::optional<std::string_view> inputString);
  /// `source` `times` times; std::invalid_argument for a negative count.
  static std::string Repeat(std::string_view source, int times);
  /// The rest after `textToRemove` when the text starts with it (ordinal), else the text.
  static std::string RemoveIfStartsWith(std::string_view original, std::string_view textToRemove);
  /// `toAdd` when `original` is null or empty, else original + delimiter + toAdd.
  static std::string AddWithDelimiter(std::optional<std::string_view> original,
                                      std::string_view toAdd, std::string_view delimiter);
  /// Composite formatting: "{0}", "{1,-5}", "{0:F2}", "{{" and "}}". Numbers follow the current
  /// culture; specifiers D, X, F and N (with an optional digit count) apply to numbers and are
  /// ignored for text. Throws FormatError for a malformed format or an index with no argument.
  template <class... Args>
  static std::string FormatWith(std::string_view format, const Args&... args) {
    return detail::FormatComposite(format, {detail::MakeArg(args)...});
  }
  /// Null or empty unchanged; otherwise white space trimmed at both ends.
  static std::optional<std::string> SafeTrim(std::optional<std::string_view> original);
  /// The value under `key`, or null when there is none.
  static std::optional<std::string> GetDataFromDictionnary(
      const std::map<std::string, std::string>& data, const std::string& key);
  /// The value under `key`; when there is none, `defaultValue`, an empty one giving null too.
  static std::optional<std::string> GetstringDataFromDictionnary(
      const std::map<std::string, std::string>& data, const std::string& key,
      std::optional<std::string_view> defaultValue);

  /// A slug for a web address: diacritics removed, blanks to "-", "--" to "-" in one pass, only
  /// 0-9, the codes 65 to 122, "-" and "/" kept, then lower case in the current culture.
  static std::string ReturnStringForValidUrl(std::string_view str);
  /// Decomposed (NFD), non-spacing marks dropped, recomposed (NFC).
  static std::string RemoveDiacriticsFromString(std::string_view text);
  /// Decomposed (NFD) and cut down to the characters below 128, as an array of characters.
  static std::vector<char> RemoveDiacritics(std::string_view s);
  /// "" for null or empty; else backslash, double quote and apostrophe escaped with a backslash
  /// (the backslash first), line feed and carriage return turned into spaces.
  static std::string EscapeJS(std::optional<std::string_view> value);
  /// True for digits optionally led by one "-", through Constants' patterns; false for null.
  static bool IsInteger(std::optional<std::string_view> expression);
  /// True when the text, lower-cased in the current culture, is "0", "1", "true" or "false".
  static bool IsBoool(std::optional<std::string_view> expression);
  /// Every space removed when digits, a space and optional digits occur in the text; else as is.
  static std::string ToDecimalString(std::string_view original);
  /// Spaces removed, then read as a 64-bit integer in the current culture. False (result 0) for
  /// null or empty; throws std::runtime_error "Failed to parse input to long! (value == ...)".
  static bool ToLong(std::optional<std::string_view> input, std::int64_t& result);
  /// Spaces removed, "," turned into ".", then read as a double with "." as the decimal mark.
  /// Null or empty: false, result the default (else 0). Throws as ToLong on unreadable text.
  static bool ToDouble(std::optional<std::string_view> input, double& result,
                       std::optional<double> defaultValue = std::nullopt);
  /// ToDouble for exact decimals (no exponent).
  static bool ToDecimal(std::optional<std::string_view> input, Decimal& result,
                        std::optional<Decimal> defaultValue = std::nullopt);
  /// `original` unchanged when it starts with `toAdd`; else toAdd + original + separator (the
  /// separator goes last, as it always has).
  static std::string AddStringAtTheBegining(std::string_view original, std::string_view toAdd,
                                            std::string_view separator);
  /// Everything between "<" and ">" dropped with the brackets; a stray ">" dropped; an unclosed
  /// "<" drops the rest. "" for null or empty.
  static std::string StripTagsCharArray(std::optional<std::string_view> source);
  /// The text without its ending when it ends with `textToRemove`, else unchanged.
  static std::string RemoveIfEndsWith(std::string_view original, std::string_view textToRemove);
  /// The first `charsCount` UTF-16 units, cut before the last space (when not at 0) if
  /// `dontCutWords`, then `endsWith` added unless already there. Null, empty or short text comes
  /// back unchanged. A surrogate pair is never split: the cut moves before it.
  /// std::invalid_argument for a negative count on non-empty text.
  static std::optional<std::string> Truncate(std::optional<std::string_view> inputString,
                                             int charsCount, std::string_view endsWith,
                                             bool dontCutWords);
  /// Pieces between `splitCharacter`s, empty pieces dropped, then each trimmed (so a blank piece
  /// stays as ""). Empty for null or empty text.
  static std::vector<std::string> Split_(std::optional<std::string_view> original,
                                         char16_t splitCharacter);

  /// `defaultValue` for a null `source`; else ToStringAndWrap(source, separator, "").
  template <class Range>
  static std::optional<std::string> ToString(const Range* source, std::string_view separator,
                                             std::optional<std::string_view> defaultValue) {
    if (source == nullptr) {
      if (!defaultValue) return std::nullopt;
      return std::string(*defaultValue);
    }
    return ToStringAndWrap(source, separator, "");
  }
  /// Joins the elements; throws std::invalid_argument "Parameter source can not be null." or
  /// "Parameter separator can not be null or empty.".
  template <class Range>
  static std::string ToString(const Range* source, std::string_view separator) {
    detail::CheckJoinArguments(source == nullptr, separator);
    return *ToString(source, separator, std::string_view());
  }
  /// Null elements skipped, every other one written between two `wrapChar`s, joined with
  /// `separator`. Throws as the two-argument ToString (the source is tested first).
  template <class Range>
  static std::string ToStringAndWrap(const Range* source, std::string_view separator,
                                     std::string_view wrapChar) {
    detail::CheckJoinArguments(source == nullptr, separator);
    std::string out;
    bool first = true;
    for (const auto& element : *source) {
      const detail::FormatArg arg = detail::MakeArg(element);
      if (arg.kind == detail::FormatArg::Kind::Null) continue;
      if (!first) out.append(separator);
      first = false;
      out.append(wrapChar);
      out.append(detail::Render(arg));
      out.append(wrapChar);
    }
    return out;
  }

  /// "1023 bytes", "2KB", "1MB", "3GB" (whole units, fraction dropped; negatives in bytes).
  static std::string FileSize(std::int64_t size);
  /// size / 1000 (whole) through the pattern "### ### ### ###.###0.00;0.00;0.00": a positive value
  /// in groups of three digits split by literal spaces with six fraction digits (the pattern's
  /// second "." does nothing), a negative one as its magnitude with "0.00" and no minus sign, zero
  /// as "0.00"; the decimal separator is the culture's.
  static std::string FileSize2(std::int64_t size);

  /// One reusable text builder per thread, so hot paths build text without a fresh allocation.
  class StringBuilderCache {
   public:
    StringBuilderCache() = delete;
    /// This thread's cached builder emptied (its capacity kept) and taken out of the cache, or a
    /// new one.
    static std::string Allocate();
    /// Puts `sb` into this thread's cache, replacing whatever was there.
    static void Free(std::string sb);
    /// The text of `sb`; `sb` goes into this thread's cache.
    static std::string ReturnAndFree(std::string sb);
  };
};

namespace detail {

/// True for std::optional types.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// Definition of the declaration above.
template <class T>
FormatArg MakeArg(const T& v) {
  using V = std::remove_cvref_t<T>;
  FormatArg a;
  if constexpr (std::is_same_v<V, std::nullopt_t> || std::is_same_v<V, std::nullptr_t>) {
    return a;
  } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
    if (v == nullptr) return a;
    a.kind = FormatArg::Kind::Text;
    a.text = v;
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    a.kind = FormatArg::Kind::Text;
    a.text = std::string_view(v);
  } else if constexpr (IsOptional<V>::value) {
    if (!v) return a;
    return MakeArg(*v);
  } else if constexpr (std::is_pointer_v<V>) {
    if (v == nullptr) return a;
    return MakeArg(*v);
  } else if constexpr (std::is_same_v<V, bool>) {
    a.kind = FormatArg::Kind::Text;
    a.text = v ? "True" : "False";
  } else if constexpr (std::is_same_v<V, char>) {
    a.kind = FormatArg::Kind::Text;
    a.text = std::string(1, v);
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = v;
    a.bytes = sizeof(V);
  } else if constexpr (std::is_integral_v<V>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = v;
    a.bytes = sizeof(V);
  } else if constexpr (std::is_floating_point_v<V>) {
    a.kind = FormatArg::Kind::Floating;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<V, Decimal>) {
    a.kind = FormatArg::Kind::Exact;
    a.m = v;
  } else if constexpr (requires {
                         static_cast<bool>(v);
                         *v;
                       }) {
    // Smart pointers: null when empty, else what they point at.
    if (!v) return a;
    return MakeArg(*v);
  } else {
    static_assert(
        requires(std::ostream & os) { os << v; },
        "a formatted value needs text: a string, a number, or operator<<");
    std::ostringstream os;
    os << v;
    a.kind = FormatArg::Kind::Text;
    a.text = os.str();
  }
  return a;
}

}  // namespace detail

}  // namespace BaseService::Utils
