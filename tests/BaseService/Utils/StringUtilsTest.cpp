// The text toolbox: slugs, escaping, number text in a decimal-point and a decimal-comma culture,
// truncation, splitting, joining, file-size labels, the builder cache, and hostile text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/FormatError.h"
#include "BaseService/Utils/StringUtils.h"

namespace BaseService::Utils {
namespace {

using std::nullopt;
using Text = std::optional<std::string_view>;

// Number, date and lower-casing results below depend on the current culture. The fixture sets
// en-US after each test, so tests without a culture of their own can expect a decimal point.
class StringUtilsTest : public ::testing::Test {
 protected:
  void TearDown() override { Culture::SetCurrent("en-US"); }
};

// The message of the error `fn` throws, or "" when it throws nothing.
template <class Error, class Fn>
std::string MessageOf(Fn&& fn) {
  // Only the expected error type is caught. Another type leaves the helper and fails the test, and
  // a call that throws nothing gives empty text, which no expected message matches.
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST_F(StringUtilsTest, SlugDropsDiacriticsCollapsesHyphensOnceAndKeepsTheCharactersBetweenZAndA) {
  // Blanks become hyphens, then one pass halves each run: four blanks give four hyphens, then two.
  // Marks such as ! and ? are dropped, but the six characters with codes 91 to 96, between Z and
  // a, stay, as does the slash. Text in another script loses its letters and keeps only the hyphen
  // from its blank.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Crème brûlée au café", "creme-brulee-au-cafe"},
      {"a - b", "a--b"},  // a---b, then one pass of "--" -> "-"
      {"a    b", "a--b"},
      {"x_[]^`\\!?.,", "x_[]^`\\"},
      {"Path/To Page", "path/to-page"},
      {"Žluťoučký kůň 12", "zlutoucky-kun-12"},
      {"Привет мир", "-"},  // non-Latin letters have codes above 122
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StringUtils::ReturnStringForValidUrl(c.in), c.out);
  }
}

TEST_F(StringUtilsTest, SlugLowerCasesByTheCurrentCultureRules) {
  Culture::SetCurrent("tr-TR");
  EXPECT_EQ(StringUtils::ReturnStringForValidUrl("ISTANBUL"), "\xC4\xB1stanbul");  // dotless i
  Culture::SetCurrent("en-US");
  EXPECT_EQ(StringUtils::ReturnStringForValidUrl("ISTANBUL"), "istanbul");
}

TEST_F(StringUtilsTest, DiacriticRemovalKeepsOtherScriptsButTheArrayFormKeepsOnlyAscii) {
  // Removal works by splitting off combining marks, so the Cyrillic Й loses its breve and becomes
  // И, while the other Cyrillic letters stay.
  EXPECT_EQ(StringUtils::RemoveDiacriticsFromString("Ångström Йод café"), "Angstrom Иод cafe");
  EXPECT_EQ(StringUtils::RemoveDiacriticsFromString("e\xCC\x81"), "e");  // decomposed already
  const std::vector<char> ascii = StringUtils::RemoveDiacritics("Ça va, Привет ß");
  // The comma and both blanks survive while the Cyrillic word and ß vanish, which leaves two
  // blanks at the end. The vector has no terminator, so the string is built from its range.
  EXPECT_EQ(std::string(ascii.begin(), ascii.end()), "Ca va,  ");
}

TEST_F(StringUtilsTest, EscapeJsDoublesBackslashesBeforeEscapingQuotes) {
  // The first case fixes the order. A backslash and a quote become two backslashes and a quote,
  // then the quote gets its own backslash, three in all. Escaping quotes first would double that
  // added backslash too. Each line-break character turns into one blank, so CR LF gives two.
  const struct {
    Text in;
    const char* out;
  } cases[] = {
      {R"(\")", R"(\\\")"},
      {"it's", R"(it\'s)"},
      {"a\nb\r\nc", "a b  c"},
      {R"(\\)", R"(\\\\)"},
      {"", ""},
      {nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("<null>"));
    EXPECT_EQ(StringUtils::EscapeJS(c.in), c.out);
  }
}

TEST_F(StringUtilsTest, IsIntegerAcceptsDigitsWithAtMostOneLeadingMinus) {
  // A lone minus has no digits and fails. The trailing newline must fail too, although an
  // end-of-text anchor in many pattern languages would let it pass.
  const struct {
    Text in;
    bool expected;
  } cases[] = {
      {"-12", true},   {"12", true},
      {"007", true},   {"1-2", false},
      {"+5", false},   {"", false},
      {"12 ", false},  {"--1", false},
      {"-", false},    {nullopt, false},
      {"12\n", false}, {"\xD9\xA1\xD9\xA2", false},  // Arabic-Indic digits are no ASCII digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("<null>"));
    EXPECT_EQ(StringUtils::IsInteger(c.in), c.expected);
  }
}

TEST_F(StringUtilsTest, IsBooolAcceptsTheFourWordsInAnyCaseWithoutTrimming) {
  // The check is looser than ToBool in one way and stricter in another: it accepts 0 and 1 but
  // does not trim, while ToBool trims and refuses 1.
  const struct {
    Text in;
    bool expected;
  } cases[] = {
      {"TRUE", true},   {"1", true},      {"0", true},      {"False", true}, {"yes", false},
      {" true", false}, {"true ", false}, {nullopt, false}, {"", false},     {"2", false},
  };
  for (const char* culture : {"en-US", "tr-TR"}) {
    Culture::SetCurrent(culture);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(culture) + " " + std::string(c.in.value_or("<null>")));
      EXPECT_EQ(StringUtils::IsBoool(c.in), c.expected);
    }
  }
}

TEST_F(StringUtilsTest, ToLongRemovesSpacesAndReportsTheCleanedTextOnFailure) {
  for (const char* culture : {"en-US", "de-DE"}) {
    SCOPED_TRACE(culture);
    Culture::SetCurrent(culture);
    // A value other than zero, so the checks after a failed call show that the output was really
    // overwritten.
    std::int64_t v = 7;
    EXPECT_TRUE(StringUtils::ToLong("1 000", v));
    EXPECT_EQ(v, 1000);
    // The smallest 64-bit value has a magnitude one above the largest positive one, so reading the
    // digits as a positive number and negating it would overflow.
    EXPECT_TRUE(StringUtils::ToLong(" -9 223 372 036 854 775 808", v));
    EXPECT_EQ(v, INT64_MIN);
    v = 7;
    // Empty or null text is not an error: the call returns false and sets the output to 0. Text
    // that is present but unreadable throws.
    EXPECT_FALSE(StringUtils::ToLong("", v));
    EXPECT_EQ(v, 0);
    v = 7;
    EXPECT_FALSE(StringUtils::ToLong(nullopt, v));
    EXPECT_EQ(v, 0);
    // All blanks go before parsing, and the message shows the cleaned text, so 12 a is reported as
    // 12a.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToLong("12 a", v); }),
              "Failed to parse input to long! (value == 12a)");
    // One above the largest 64-bit value. Overflow raises the same error as bad characters, unlike
    // in ToInt.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToLong("9223372036854775808", v); }),
              "Failed to parse input to long! (value == 9223372036854775808)");
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToLong("1.5", v); }),
              "Failed to parse input to long! (value == 1.5)");
  }
}

TEST_F(StringUtilsTest, ToDoubleAndToDecimalReadCommaOrPointAsTheDecimalMarkInEveryCulture) {
  for (const char* culture : {"en-US", "de-DE", "fr-FR"}) {
    SCOPED_TRACE(culture);
    Culture::SetCurrent(culture);
    double d = 9;
    EXPECT_TRUE(StringUtils::ToDouble("1,5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_TRUE(StringUtils::ToDouble("1.5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    // Blanks are removed and the comma becomes a point, giving 1234.5e1, which is 12345. Exponents
    // are allowed here, but ToDecimal refuses them.
    EXPECT_TRUE(StringUtils::ToDouble("1 234,5e1", d));
    EXPECT_DOUBLE_EQ(d, 12345);
    EXPECT_TRUE(StringUtils::ToDouble("-0,25", d));
    EXPECT_DOUBLE_EQ(d, -0.25);
    // The optional third argument is what the output receives for empty or null text; without it
    // the output becomes 0. The return value is false either way.
    EXPECT_FALSE(StringUtils::ToDouble("", d, 3.0));
    EXPECT_DOUBLE_EQ(d, 3);
    d = 9;
    EXPECT_FALSE(StringUtils::ToDouble(nullopt, d));
    EXPECT_DOUBLE_EQ(d, 0);
    // The message holds the text after commas were turned into points, which is why 1,2,3 appears
    // as 1.2.3. Since either mark counts as the decimal point, grouped input such as 1,234 would
    // read as a fraction.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToDouble("1,2,3", d); }),
              "Failed to parse input to long! (value == 1.2.3)");
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToDouble("abc", d); }),
              "Failed to parse input to long! (value == abc)");

    Decimal m;
    EXPECT_TRUE(StringUtils::ToDecimal("12,50", m));
    // The decimal keeps the number of places it was written with, so the trailing zero is not
    // lost.
    EXPECT_EQ(m.ToString(), "12.50");
    // Blanks are removed inside the number too, which joins the separate minus sign to its digits.
    EXPECT_TRUE(StringUtils::ToDecimal("- 1 000.5", m));
    EXPECT_EQ(m.ToString(), "-1000.5");
    EXPECT_FALSE(StringUtils::ToDecimal("", m, Decimal::FromInt64(4)));
    EXPECT_EQ(m, Decimal::FromInt64(4));
    EXPECT_FALSE(StringUtils::ToDecimal(nullopt, m));
    EXPECT_EQ(m, Decimal());
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { StringUtils::ToDecimal("1e3", m); }),
              "Failed to parse input to long! (value == 1e3)");
  }
}

TEST_F(StringUtilsTest, ToIntAndToBoolTrimAndRaiseTheirOwnErrors) {
  for (const char* culture : {"en-US", "de-DE"}) {
    SCOPED_TRACE(culture);
    Culture::SetCurrent(culture);
    EXPECT_EQ(StringUtils::ToInt(" 42\t"), 42);
    EXPECT_EQ(StringUtils::ToInt("\xC2\xA0-7"), -7);  // a no-break space is white space too
    // Trimming touches the ends only. ToLong would remove the inner blank and read 42.
    EXPECT_THROW(StringUtils::ToInt("4 2"), FormatError);
    EXPECT_THROW(StringUtils::ToInt(""), FormatError);
    EXPECT_THROW(StringUtils::ToInt("1,5"), FormatError);
    // Too many digits raise a range error, kept apart from the FormatError for text that is no
    // integer.
    EXPECT_THROW(StringUtils::ToInt("99999999999"), std::out_of_range);
  }
  EXPECT_TRUE(StringUtils::ToBool(" TRUE "));
  EXPECT_FALSE(StringUtils::ToBool("False"));
  EXPECT_THROW(StringUtils::ToBool("1"), FormatError);
  EXPECT_THROW(StringUtils::ToBool("truee"), FormatError);
}

TEST_F(StringUtilsTest, FormatDecimalGivesTwoDecimalsWithAPointInEveryCulture) {
  // FromScaled takes the digits and the number of decimals, so 12345 with 1 is 1234.5. The decimal
  // holds 2.675 exactly and rounds it to 2.68; a double holds slightly less. The sign does not
  // change the magnitude, and 9.999 carries into a new digit.
  const struct {
    Decimal in;
    const char* out;
  } cases[] = {
      {Decimal::FromScaled(12345, 1), "1234.50"}, {Decimal::FromScaled(2675, 3), "2.68"},
      {Decimal::FromScaled(-2675, 3), "-2.68"},   {Decimal::FromInt64(7), "7.00"},
      {Decimal::FromScaled(9999, 3), "10.00"},
  };
  for (const char* culture : {"en-US", "de-DE"}) {
    Culture::SetCurrent(culture);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(culture) + " " + c.out);
      EXPECT_EQ(StringUtils::FormatDecimal(c.in), c.out);
    }
  }
}

TEST_F(StringUtilsTest, TruncateCutsAtWordsOnlyWhenAskedAndCountsUtf16Units) {
  const std::string hello = "Hello wonderful world";
  // The first 12 units are "Hello wonder"; cutting back to the last blank leaves "Hello". The
  // ending is not counted in the limit, so the result may be longer than the limit, as the 15
  // characters of the next case show.
  EXPECT_EQ(StringUtils::Truncate(hello, 12, "...", true), "Hello...");
  EXPECT_EQ(StringUtils::Truncate(hello, 12, "...", false), "Hello wonder...");
  EXPECT_EQ(StringUtils::Truncate(hello, 50, "...", true), hello);
  // The text is exactly 21 units long. A limit equal to the length changes nothing and adds no
  // ending.
  EXPECT_EQ(StringUtils::Truncate(hello, 21, "...", true), hello);
  // The only blank in the first four units is at index 0, and cutting there would leave nothing,
  // so the plain cut is kept.
  EXPECT_EQ(StringUtils::Truncate(" Hello", 4, "...", true), " Hel...");  // a space at 0 cuts not
  // The first six units already end in the three dots, so they are not added twice.
  EXPECT_EQ(StringUtils::Truncate("abc...def", 6, "...", false), "abc...");  // ending already there
  EXPECT_EQ(StringUtils::Truncate(nullopt, 3, "...", true), nullopt);
  EXPECT_EQ(StringUtils::Truncate("", 0, "...", true), "");
  // "é" is one unit, the emoji two: the cut never falls inside the pair.
  EXPECT_EQ(StringUtils::Truncate("ééééé", 3, "…", false), "ééé…");
  // A limit of 3 would take a, b and the first half of the emoji's surrogate pair. The cut steps
  // back to 2 units, while a limit of 4 takes the whole pair.
  EXPECT_EQ(StringUtils::Truncate("ab\xF0\x9F\x98\x80"
                                  "cd",
                                  3, "~", false),
            "ab~");
  EXPECT_EQ(StringUtils::Truncate("ab\xF0\x9F\x98\x80"
                                  "cd",
                                  4, "~", false),
            "ab\xF0\x9F\x98\x80~");
  EXPECT_THROW(StringUtils::Truncate(hello, -1, "", false), std::invalid_argument);
}

TEST_F(StringUtilsTest, SplitDropsEmptyPiecesBeforeTrimmingSoBlankPiecesStay) {
  // The raw pieces are " a", " ", "b" and "". The last is dropped while it is empty; the blank one
  // passes that test and only then is trimmed to nothing. Trimming first would lose it.
  EXPECT_EQ(StringUtils::Split_(" a, ,b,", u','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(StringUtils::Split_(",,x,,", u','), (std::vector<std::string>{"x"}));
  // This separator takes two bytes in UTF-8 but is passed as one UTF-16 unit, so comparing byte by
  // byte would not find it.
  EXPECT_EQ(StringUtils::Split_("a·b", u'·'), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(StringUtils::Split_("", u',').empty());
  EXPECT_TRUE(StringUtils::Split_(nullopt, u',').empty());
}

TEST_F(StringUtilsTest, JoiningSkipsNullsWrapsEachElementAndChecksSourceBeforeSeparator) {
  const std::vector<std::optional<int>> numbers = {1, nullopt, 2};
  // A null element leaves neither an empty pair of quotes nor a second separator.
  EXPECT_EQ(StringUtils::ToStringAndWrap(&numbers, ",", "'"), "'1','2'");
  EXPECT_EQ(StringUtils::ToString(&numbers, ", "), "1, 2");
  // Null C strings count as null elements in the same way as empty optionals.
  const std::vector<const char*> words = {"a", nullptr, "b"};
  EXPECT_EQ(StringUtils::ToString(&words, "|", nullopt), "a|b");
  const std::vector<std::string> none;
  EXPECT_EQ(StringUtils::ToStringAndWrap(&none, ",", "\""), "");

  const std::vector<int>* null = nullptr;
  EXPECT_EQ(StringUtils::ToString(null, ",", "none"), "none");
  // Passing an explicit null default is different from passing none: here the result is null,
  // while the two-argument call below throws for the same source.
  EXPECT_EQ(StringUtils::ToString(null, ",", nullopt), nullopt);
  EXPECT_EQ(MessageOf<std::invalid_argument>([&] { StringUtils::ToString(null, ","); }),
            "Parameter source can not be null.");
  // Both arguments are wrong here, and the message about the source shows that it is checked
  // first.
  EXPECT_EQ(MessageOf<std::invalid_argument>([&] { StringUtils::ToStringAndWrap(null, "", "'"); }),
            "Parameter source can not be null.");
  EXPECT_EQ(MessageOf<std::invalid_argument>([&] { StringUtils::ToString(&numbers, ""); }),
            "Parameter separator can not be null or empty.");
  EXPECT_EQ(
      MessageOf<std::invalid_argument>([&] { StringUtils::ToStringAndWrap(&numbers, "", "'"); }),
      "Parameter separator can not be null or empty.");
}

TEST_F(StringUtilsTest, JoinedAndFormattedNumbersFollowTheCulture) {
  const std::vector<double> values = {1.5, -2.25, 1e20};
  Culture::SetCurrent("en-US");
  // The semicolon keeps the items apart even where the comma is the decimal mark. Very large
  // values switch to exponent form.
  EXPECT_EQ(StringUtils::ToString(&values, ";"), "1.5;-2.25;1E+20");
  // N groups the thousands and F does not; both round. The double nearest to 2.675 lies slightly
  // below it, yet F2 gives 2.68, so rounding follows the shortest decimal text of the value and
  // not its exact binary one.
  EXPECT_EQ(StringUtils::FormatWith("{0:N0}|{1:F2}|{2:N1}", 1234567, 2.675, 1234.56),
            "1,234,567|2.68|1,234.6");
  Culture::SetCurrent("de-DE");
  EXPECT_EQ(StringUtils::ToString(&values, ";"), "1,5;-2,25;1E+20");
  EXPECT_EQ(StringUtils::FormatWith("{0:N0}|{1:F2}|{2:N1}", 1234567, 2.675, 1234.56),
            "1.234.567|2,68|1.234,6");
}

TEST_F(StringUtilsTest, FormatWithFillsPlaceholdersAlignsAndRejectsMalformedFormats) {
  EXPECT_EQ(StringUtils::FormatWith("{0}-{1}-{0}", "a", 2), "a-2-a");
  // A positive width pads on the left and a negative one on the right.
  EXPECT_EQ(StringUtils::FormatWith("[{0,5}][{0,-4}]", "ab"), "[   ab][ab  ]");
  // Doubled braces stand for literal ones; the inner pair is the placeholder.
  EXPECT_EQ(StringUtils::FormatWith("{{{0}}}", true), "{True}");
  // The width is a minimum, so -1 keeps all eight digits of its 32-bit two's complement form
  // despite x4.
  EXPECT_EQ(StringUtils::FormatWith("{0:D4} {0:X} {1:x4}", 42, -1), "0042 2A ffffffff");
  // A null argument fills its place with empty text instead of failing, whereas an index beyond
  // the arguments throws.
  EXPECT_EQ(StringUtils::FormatWith("{0}{1}", nullopt, std::optional<std::string>("x")), "x");
  EXPECT_EQ(StringUtils::FormatWith("{0:F2}", "text"), "text");  // text takes no specifier
  EXPECT_THROW(StringUtils::FormatWith("{1}", "only one"), FormatError);
  EXPECT_THROW(StringUtils::FormatWith("{0", 1), FormatError);
  EXPECT_THROW(StringUtils::FormatWith("0}", 1), FormatError);
  EXPECT_THROW(StringUtils::FormatWith("{x}", 1), FormatError);
  // D is for whole numbers only, so the same specifier that works for 42 is an error for a double.
  EXPECT_THROW(StringUtils::FormatWith("{0:D}", 1.5), FormatError);
  EXPECT_THROW(StringUtils::FormatWith("{0:Q}", 1), FormatError);
}

TEST_F(StringUtilsTest, FileSizeUsesWholeUnitsWithASpaceOnlyBeforeBytes) {
  // Sizes are divided by powers of 1024 and cut, never rounded up: 1048575 is one byte short of 1
  // MB and shows as 1023KB. Negative sizes stay in bytes. The LL suffix keeps the last product
  // from overflowing a 32-bit int.
  const struct {
    std::int64_t size;
    const char* text;
  } cases[] = {
      {1023, "1023 bytes"},
      {1000, "1000 bytes"},
      {0, "0 bytes"},
      {-5, "-5 bytes"},
      {1024, "1KB"},
      {2048, "2KB"},
      {1048575, "1023KB"},
      {1048576, "1MB"},
      {1073741823, "1023MB"},
      {1073741824, "1GB"},
      {5 * 1073741824LL + 1, "5GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(StringUtils::FileSize(c.size), c.text);
  }
}

TEST_F(StringUtilsTest, FileSize2UsesThePatternsThreeSections) {
  // The size is first divided by 1000 as an integer: 12345678 gives 12345, and 999 gives 0 and so
  // takes the zero section. The decimals are therefore zeros. The pattern has blanks at fixed
  // places, so when there are more than twelve digits the surplus stays together in the first
  // group.
  const struct {
    std::int64_t size;
    const char* point;
    const char* comma;
  } cases[] = {
      {12345678, "12 345.000000", "12 345,000000"},
      {1500, "1.000000", "1,000000"},
      {999, "0.00", "0,00"},  // zero after the integer division
      {0, "0.00", "0,00"},
      {-5000, "5.00", "5,00"},  // negative section: the magnitude, no sign
      {999999999999999, "999 999 999 999.000000", "999 999 999 999,000000"},
      {1234567890123456789, "1234567 890 123 456.000000", "1234567 890 123 456,000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The culture changes the decimal mark only; the blanks between groups belong to the pattern.
    Culture::SetCurrent("en-US");
    EXPECT_EQ(StringUtils::FileSize2(c.size), c.point);
    Culture::SetCurrent("de-DE");
    EXPECT_EQ(StringUtils::FileSize2(c.size), c.comma);
  }
}

TEST_F(StringUtilsTest, AddingAtEitherEndLeavesTextThatAlreadyHasTheAddition) {
  EXPECT_EQ(StringUtils::AddStringAtTheBegining("path", "/", "x"), "/pathx");  // separator last
  EXPECT_EQ(StringUtils::AddStringAtTheBegining("/path", "/", "x"), "/path");
  EXPECT_EQ(StringUtils::AddStringAtTheEnd("a", "b", "-"), "a-b");
  // When the ending is already there the separator is left out too.
  EXPECT_EQ(StringUtils::AddStringAtTheEnd("ab", "b", "-"), "ab");
  EXPECT_EQ(StringUtils::AddStringAtTheEnd(Text(nullopt), "x"), "x");
  EXPECT_EQ(StringUtils::AddStringAtTheEnd(Text("x"), "x"), "x");
  // With nothing on the left there is nothing to separate, so the delimiter is dropped for null
  // and for empty text.
  EXPECT_EQ(StringUtils::AddWithDelimiter(nullopt, "b", ","), "b");
  EXPECT_EQ(StringUtils::AddWithDelimiter("", "b", ","), "b");
  EXPECT_EQ(StringUtils::AddWithDelimiter("a", "b", ","), "a,b");
  EXPECT_EQ(StringUtils::RemoveIfStartsWith("prefix-body", "prefix-"), "body");
  EXPECT_EQ(StringUtils::RemoveIfStartsWith("body", "prefix-"), "body");
  // One occurrence is removed, not every repeated one.
  EXPECT_EQ(StringUtils::RemoveIfEndsWith("name.txt.txt", ".txt"), "name.txt");
  EXPECT_EQ(StringUtils::RemoveIfEndsWith("name.txt", ".doc"), "name.txt");
  // Null and empty text come back as they are; a colon is added only after actual text.
  EXPECT_EQ(StringUtils::EnsureDoubleDot(nullopt), nullopt);
  EXPECT_EQ(StringUtils::EnsureDoubleDot(""), "");
  EXPECT_EQ(StringUtils::EnsureDoubleDot("Name"), "Name:");
  EXPECT_EQ(StringUtils::EnsureDoubleDot("Name:"), "Name:");
  EXPECT_EQ(StringUtils::Repeat("ab", 3), "ababab");
  EXPECT_EQ(StringUtils::Repeat("ab", 0), "");
  EXPECT_THROW(StringUtils::Repeat("ab", -1), std::invalid_argument);
}

TEST_F(StringUtilsTest, TrimmingAndTagStrippingHandleUnicodeBlanksAndStrayBrackets) {
  EXPECT_EQ(StringUtils::SafeTrim(nullopt), nullopt);
  EXPECT_EQ(StringUtils::SafeTrim(""), "");
  EXPECT_EQ(StringUtils::SafeTrim(" \t a b \xC2\xA0\xE3\x80\x80"), "a b");  // NBSP, ideographic
  EXPECT_EQ(StringUtils::SafeTrim(" \xFF "), "\xFF");  // a malformed byte is kept, not replaced
  EXPECT_EQ(StringUtils::StripTagsCharArray("<b>bold</b> text"), "bold text");
  // A closing bracket is dropped even with no tag open, which leaves the two blanks around it.
  EXPECT_EQ(StringUtils::StripTagsCharArray("a > b"), "a  b");
  // An opening bracket that is never closed swallows the rest of the text.
  EXPECT_EQ(StringUtils::StripTagsCharArray("a < b"), "a ");
  EXPECT_EQ(StringUtils::StripTagsCharArray(nullopt), "");
  EXPECT_EQ(StringUtils::ToDecimalString("1 234 567"), "1234567");
  EXPECT_EQ(StringUtils::ToDecimalString("12 "), "12");
  // Nothing changes here: neither blank follows a digit, while the blanks removed in the cases
  // above all do.
  EXPECT_EQ(StringUtils::ToDecimalString("a 1b c"), "a 1b c");
  // Arabic-Indic digits count as digits for this method, though IsInteger refuses them.
  EXPECT_EQ(StringUtils::ToDecimalString("\xD9\xA1 \xD9\xA2"), "\xD9\xA1\xD9\xA2");  // \d: Nd
}

TEST_F(StringUtilsTest, DictionaryLookupsTellAbsentKeysAndEmptyDefaultsApart) {
  const std::map<std::string, std::string> data = {{"k", "v"}, {"empty", ""}};
  EXPECT_EQ(StringUtils::GetDataFromDictionnary(data, "k"), "v");
  EXPECT_EQ(StringUtils::GetDataFromDictionnary(data, "empty"), "");
  // Keys are compared with case. The null result means the key is absent, unlike the empty text
  // stored under "empty".
  EXPECT_EQ(StringUtils::GetDataFromDictionnary(data, "K"), nullopt);
  EXPECT_EQ(StringUtils::GetstringDataFromDictionnary(data, "k", "d"), "v");
  EXPECT_EQ(StringUtils::GetstringDataFromDictionnary(data, "x", "d"), "d");
  // An empty default is treated like no default: the caller gets null, not empty text.
  EXPECT_EQ(StringUtils::GetstringDataFromDictionnary(data, "x", ""), nullopt);
  EXPECT_EQ(StringUtils::GetstringDataFromDictionnary(data, "x", nullopt), nullopt);
}

TEST_F(StringUtilsTest, DateTextUsesTheCulturesTimeSeparator) {
  const DateTime d = DateTime::FromParts(2020, 3, 5, 14, 7, 9);
  Culture::SetCurrent("en-US");
  EXPECT_EQ(StringUtils::ToDateString(d), "05.03.2020 14:07:09");
  Culture::SetCurrent("fi-FI");
  EXPECT_EQ(StringUtils::ToDateString(d), "05.03.2020 14.07.09");
}

TEST_F(StringUtilsTest, BuilderCacheHandsTheSameBufferBackOnlyToItsOwnThread) {
  std::string sb = StringUtils::StringBuilderCache::Allocate();
  // Long enough to need a heap buffer. A short string lives inside the object itself, so moving it
  // would not hand over its address and the pointer check below would prove nothing.
  sb.assign(4000, 'x');
  const char* buffer = sb.data();
  // The returned text equals the builder's content, while the builder's buffer goes into the cache
  // for the next Allocate.
  EXPECT_EQ(StringUtils::StringBuilderCache::ReturnAndFree(std::move(sb)), std::string(4000, 'x'));

  std::size_t otherCapacity = 0;
  // Joined at once, so the thread has finished writing otherCapacity before it is read.
  std::thread([&] {
    otherCapacity = StringUtils::StringBuilderCache::Allocate().capacity();
  }).join();
  EXPECT_LT(otherCapacity, 4000u);  // another thread's cache is its own, still empty

  std::string again = StringUtils::StringBuilderCache::Allocate();
  EXPECT_TRUE(again.empty());
  // Comparing addresses shows real reuse; a new empty string would also pass the check above.
  EXPECT_EQ(again.data(), buffer);  // the same buffer, emptied
  std::string fresh = StringUtils::StringBuilderCache::Allocate();
  EXPECT_LT(fresh.capacity(), 4000u);  // the cache was cleared by the first Allocate

  again = "kept";
  StringUtils::StringBuilderCache::Free(std::move(again));
  // The cache is already occupied by the first Free. Whichever buffer it holds now, the next
  // Allocate must give it out empty, without old text.
  StringUtils::StringBuilderCache::Free(std::string("replacement"));
  EXPECT_EQ(StringUtils::StringBuilderCache::Allocate(), "");
}

// Random bytes, malformed UTF-8, encoded lone surrogates and very long texts through every
// operation: each either answers or raises one of its documented errors, and the answers keep the
// properties their operations promise.
TEST_F(StringUtilsTest, HostileTextNeitherCrashesNorBreaksTheOperationsPromises) {
  // A fixed seed repeats the same inputs in each run, so a failing one can be found again.
  std::mt19937 random(20261225);
  // Holds encoded halves of surrogate pairs, cut-off UTF-8 sequences and the characters that the
  // operations treat specially. Joined at random, they also form sequences across piece borders.
  const std::string pieces[] = {"\xED\xA0\x80",
                                "\xED\xBF\xBF",
                                "\xFF",
                                "\xC3",
                                "\xF0\x9F",
                                "<",
                                ">",
                                " ",
                                ",",
                                "-",
                                "\\",
                                "\"",
                                "'",
                                "\n",
                                "é",
                                "e\xCC\x81",
                                "\xF0\x9F\x98\x80",
                                "9",
                                "a",
                                "{",
                                "}",
                                "\0"};
  // Inputs of 200,000 characters and more in long runs. A method that scans again from each
  // position would need time quadratic in that length.
  std::vector<std::string> inputs = {std::string(1 << 20, '7'), std::string(1 << 20, ' '),
                                     std::string(1 << 18, '<') + "x",
                                     std::string(200000, 'a') + "@" + std::string(200000, '.')};
  for (int i = 0; i < 300; ++i) {
    std::string s;
    // From 0 to 39 pieces, so empty text can be among the inputs.
    const int n = static_cast<int>(random() % 40);
    for (int k = 0; k < n; ++k) s += pieces[random() % std::size(pieces)];
    inputs.push_back(s);
  }
  for (const std::string& s : inputs) {
    SCOPED_TRACE(s.substr(0, 40));
    const std::string url = StringUtils::ReturnStringForValidUrl(s);
    // The range from A to z deliberately takes in the six characters between the two alphabets,
    // which the slug keeps. It holds for the en-US rules; the Turkish dotless letter would fall
    // outside.
    for (const char c : url)
      EXPECT_TRUE(c == '-' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'z')) << url;
    const std::string js = StringUtils::EscapeJS(s);
    EXPECT_EQ(js.find_first_of("\r\n"), std::string::npos);
    const std::string stripped = StringUtils::StripTagsCharArray(s);
    // Brackets are removed whether or not they form a tag, so neither kind may be left.
    EXPECT_EQ(stripped.find_first_of("<>"), std::string::npos);
    EXPECT_LE(StringUtils::SafeTrim(s)->size(), s.size());
    // The empty ending makes the size check valid: with a real ending the result could be longer
    // than the input.
    const auto cut = StringUtils::Truncate(s, 5, "", false);
    EXPECT_LE(cut->size(), s.size());
    (void)StringUtils::RemoveDiacriticsFromString(s);
    // Where char is signed, a byte above 127 is negative, so this checks that the array form
    // leaves ASCII only.
    for (const char c : StringUtils::RemoveDiacritics(s)) EXPECT_GE(c, 0);
    // States the rule a second time without the method: take off at most one leading minus, then
    // require at least one character and nothing but ASCII digits.
    const std::string_view digits = std::string_view(s).substr(s.starts_with('-') ? 1 : 0);
    EXPECT_EQ(StringUtils::IsInteger(s),
              !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos);
    (void)StringUtils::IsBoool(s);
    (void)StringUtils::Split_(s, u',');
    (void)StringUtils::ToDecimalString(s);
    std::int64_t l = 0;
    double d = 0;
    Decimal m;
    // Success and a runtime_error are both accepted. An error of another family, such as
    // std::out_of_range, would escape and fail the test; the long run of sevens checks this for
    // overflow.
    try {
      StringUtils::ToLong(s, l);
    } catch (const std::runtime_error&) {
    }
    try {
      StringUtils::ToDouble(s, d);
    } catch (const std::runtime_error&) {
    }
    try {
      StringUtils::ToDecimal(s, m);
    } catch (const std::runtime_error&) {
    }
    // The input serves as the format string, so stray braces reach the placeholder parser.
    // FormatError is the only refusal allowed.
    try {
      (void)StringUtils::FormatWith(s, 1, "two");
    } catch (const FormatError&) {
    }
  }
}

}  // namespace
}  // namespace BaseService::Utils
