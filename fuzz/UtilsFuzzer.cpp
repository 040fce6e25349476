// Fuzzes the date, number and text utilities on arbitrary text in several cultures. The first byte
// picks the operation, the second the culture; the rest is the text (two texts where an operation
// takes two, split at the first 0xFF byte). Each operation may throw only what it documents, and
// what a reader accepts must read the same after being written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/DateTimeUtils.h"
#include "BaseService/Utils/Decimal.h"
#include "BaseService/Utils/FormatError.h"
#include "BaseService/Utils/StringUtils.h"

using namespace BaseService::Utils;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void Expect(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// Separators, signs and time separators that differ from the invariant ones: decimal comma,
// apostrophe and narrow-space groups, U+2212 minus, right-to-left marks, "." between hours.
const char* const kCultures[] = {"C",     "en-US", "de-DE", "fr-FR", "de-CH", "sv-SE",
                                 "fi-FI", "ar-EG", "fa-IR", "tr-TR", "hi-IN", "he-IL"};

struct Input {
  std::string_view text;    // everything after the two leading bytes
  std::string_view first;   // up to the first 0xFF
  std::string_view second;  // after it (empty when there is none)
  int count;                // a small signed number from the text's first byte
};

// Runs `fn`, which may throw only the listed exception types.
template <class... Allowed>
void Allow(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (!(dynamic_cast<const Allowed*>(&e) || ...))
      Fail(std::string("undocumented exception: ") + typeid(e).name() + ": " + e.what());
  }
}

void DecimalText(const Input& in) {
  const auto value = Decimal::Parse(in.text);
  if (!value) return;
  const std::string written = value->ToString();
  const auto again = Decimal::Parse(written);
  Expect(again && *again == *value && again->ToString() == written,
         "a decimal changed on rewriting");
  Expect(value->Normalized() == *value, "normalising changed a decimal's value");
  Allow<std::overflow_error>([&] { (void)Decimal::FromDouble(value->ToDouble()); });
}

void XmlDateTime(const Input& in) {
  const auto value = DateTime::ParseXml(in.text);
  if (!value) return;
  const auto again = DateTime::ParseXml(value->ToXmlString());
  Expect(again && *again == *value, "an XML date-time changed on rewriting");
  Allow<std::out_of_range>([&] { (void)value->ToUniversalTime().ToLocalTime(); });
}

void Numbers(const Input& in) {
  if (const auto v = Culture::ParseInt(in.text))
    Expect(Culture::ParseInt(Culture::FormatInt(*v)) == v, "an integer changed on rewriting");
  if (const auto v = Culture::ParseInt64(in.text))
    Expect(Culture::ParseInt64(Culture::FormatInt64(*v)) == v, "a long changed on rewriting");
  if (const auto v = Culture::ParseFloat(in.text)) {
    (void)Culture::FormatPattern(*v, 4);
    (void)Culture::FormatGeneralFloat(static_cast<float>(*v));
  }
  (void)Culture::ParseInvariantFloat(in.text);
}

void AppDates(const Input& in) {
  Allow<FormatError>([&] {
    const DateTime d = DateTimeUtils::FromAppDateFormat(in.text);
    Expect(DateTimeUtils::FromAppDateFormat(DateTimeUtils::ToAppDateFormat(d)) == d,
           "an app date changed on rewriting");
  });
  Allow<FormatError>([&] {
    const DateTime d = DateTimeUtils::FromAppDateFormatWithTime(in.text);
    Expect(DateTimeUtils::FromAppDateFormatWithTime(DateTimeUtils::ToAppDateFormatWithTime(d)) == d,
           "an app date-time changed on rewriting");
  });
  Allow<FormatError>([&] { (void)DateTimeUtils::FromAppDateFormatToNullableDate(in.text); });
  Allow<FormatError>(
      [&] { (void)DateTimeUtils::FromAppDateFormatWithTimeToNullableDate(in.text); });
}

void UniversalDates(const Input& in) {
  Allow<FormatError>([&] {
    const auto d = DateTimeUtils::GetDateTimeFromUniversal(in.text);
    if (!d) return;
    // Clamped values at the ends of the calendar need not come back.
    if (d->Year() <= 1 || d->Year() >= 9999) return;
    const std::string written = DateTimeUtils::GetUniversalDateString(d);
    Expect(DateTimeUtils::GetDateTimeFromUniversal(written) == d,
           "a universal date changed on rewriting");
  });
}

void Conversions(const Input& in) {
  Allow<FormatError, std::out_of_range>([&] {
    const std::int32_t v = StringUtils::ToInt(in.text);
    Expect(StringUtils::ToInt(Culture::FormatInt(v)) == v, "ToInt changed on rewriting");
  });
  Allow<FormatError>([&] { (void)StringUtils::ToBool(in.text); });
  std::int64_t l = 0;
  double d = 0;
  Decimal m;
  Allow<std::runtime_error>([&] { (void)StringUtils::ToLong(in.text, l); });
  Allow<std::runtime_error>([&] { (void)StringUtils::ToDouble(in.text, d); });
  Allow<std::runtime_error>([&] {
    if (StringUtils::ToDecimal(in.text, m)) (void)StringUtils::FormatDecimal(m);
  });
  (void)StringUtils::IsInteger(in.text);
  (void)StringUtils::IsBoool(in.text);
  (void)StringUtils::ToDecimalString(in.text);
}

void CleanUps(const Input& in) {
  const std::string stripped = StringUtils::StripTagsCharArray(in.text);
  Expect(stripped.find_first_of("<>") == std::string::npos, "a bracket survived tag stripping");
  const std::string escaped = StringUtils::EscapeJS(in.text);
  Expect(escaped.find_first_of("\r\n") == std::string::npos, "a line break survived escaping");
  for (char c : StringUtils::RemoveDiacritics(in.text))
    Expect(static_cast<unsigned char>(c) < 128, "RemoveDiacritics kept a character above 127");
  (void)StringUtils::RemoveDiacriticsFromString(in.text);
  (void)StringUtils::ReturnStringForValidUrl(in.text);
  if (const auto trimmed = StringUtils::SafeTrim(in.text))
    Expect(StringUtils::SafeTrim(*trimmed) == trimmed, "trimming twice trimmed more");
  (void)StringUtils::EnsureDoubleDot(in.text);
}

void TwoTexts(const Input& in) {
  (void)StringUtils::AddStringAtTheEnd(in.first, in.second, ",");
  (void)StringUtils::AddStringAtTheBegining(in.first, in.second, ",");
  (void)StringUtils::RemoveIfStartsWith(in.first, in.second);
  (void)StringUtils::RemoveIfEndsWith(in.first, in.second);
  (void)StringUtils::AddWithDelimiter(in.first, in.second, ";");
  const char16_t split = in.second.empty() ? u',' : static_cast<char16_t>(in.second[0]);
  (void)StringUtils::Split_(in.first, split);
  Allow<std::invalid_argument>(
      [&] { (void)StringUtils::Truncate(in.first, in.count, in.second, in.count % 2 == 0); });
  Allow<std::invalid_argument>([&] { (void)StringUtils::Repeat(in.first, in.count % 8); });
}

void Formatting(const Input& in) {
  const std::optional<std::string> none;
  Allow<FormatError>([&] {
    (void)StringUtils::FormatWith(in.text, -42, 3.25, std::string_view("text"),
                                  *Decimal::Parse("-12.50"), none, 7u, true);
  });
}

const std::function<void(const Input&)> kOperations[] = {
    DecimalText, XmlDateTime, Numbers,  AppDates,   UniversalDates,
    Conversions, CleanUps,    TwoTexts, Formatting,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A fixed zone with an offset that is not whole hours and no daylight saving, so universal and
  // local times convert both ways without a gap or a fold.
  setenv("TZ", "XST-5:30", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Culture::SetCurrent(kCultures[data[1] % std::size(kCultures)]);
  Input in;
  in.text = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t cut = in.text.find('\xFF');
  in.first = in.text.substr(0, cut);
  in.second = cut == std::string_view::npos ? std::string_view() : in.text.substr(cut + 1);
  in.count = in.text.empty() ? 0 : static_cast<int>(static_cast<std::int8_t>(in.text[0]));
  kOperations[data[0] % std::size(kOperations)](in);
  return 0;
}
