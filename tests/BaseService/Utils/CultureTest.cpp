// Number text in several cultures: the patterns, float and integer text, and reading numbers back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "BaseService/Utils/Culture.h"

using BaseService::Utils::Culture;

namespace {

// Checks how Culture writes and reads numbers under different locales, mostly with tables of cases
// that select a culture, convert a value and compare the result. The current culture is one
// setting shared by the whole process, so a test selects it before converting, and the fixture
// puts back en-US afterwards. A derived fixture also clears and restores the locale environment
// variables for the tests that resolve the culture from them. The last test switches the culture
// while other threads convert.
class CultureTest : public ::testing::Test {
 protected:
  void TearDown() override { Culture::SetCurrent("en-US"); }
};

// The third field is an upper limit on fraction digits, not a fixed width: 12.5 with a limit of 2
// stays "12.5".
struct PatternCase {
  const char* culture;
  double value;
  int maxFraction;
  const char* expected;
};

TEST_F(CultureTest, FormatPatternRoundsAndDropsTrailingZeros) {
  // Halves round away from zero, so 0.005 becomes "0.01" and 0.5 without fraction digits becomes
  // "1". A negative value that rounds to zero loses its sign, as -0.001 does. No grouping is
  // written, even for 1234567.891.
  const PatternCase cases[] = {
      {"en-US", 12.5, 2, "12.5"},
      {"en-US", 900, 2, "900"},
      {"en-US", 912.34567, 4, "912.3457"},
      {"en-US", 12.0001, 2, "12"},
      {"en-US", 0.004, 2, "0"},
      {"en-US", 0.005, 2, "0.01"},
      {"en-US", 0.25, 4, "0.25"},
      {"en-US", -3.14159, 2, "-3.14"},
      {"en-US", -0.001, 2, "0"},
      // Fifteen significant digits first: 2.675 is 2.67499999... in binary, yet shows as 2.68.
      {"en-US", 2.675, 2, "2.68"},
      {"en-US", 9.999, 2, "10"},
      {"en-US", 59.9999, 2, "60"},
      {"en-US", 1234567.891, 2, "1234567.89"},
      {"en-US", 1e20, 2, "100000000000000000000"},
      {"en-US", 0.5, 0, "1"},
      {"en-US", 0, 4, "0"},
      {"de-DE", 12.5, 2, "12,5"},
      {"de-DE", 912.34567, 4, "912,3457"},
      {"de-DE", 1234.5, 2, "1234,5"},
      {"fr-FR", 12.5, 2, "12,5"},
      {"fr-FR", 12345.678, 2, "12345,68"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + std::to_string(c.value) + " max " +
                 std::to_string(c.maxFraction));
    Culture::SetCurrent(c.culture);
    EXPECT_EQ(Culture::FormatPattern(c.value, c.maxFraction), c.expected);
  }
}

struct FloatCase {
  const char* culture;
  float value;
  const char* expected;
};

TEST_F(CultureTest, FormatGeneralFloatKeepsSevenSignificantDigits) {
  // Exponent form starts where seven digits no longer hold the whole part: 1234567 stays plain,
  // while 12345678 becomes "1.234568E+07". At the small end 0.0001 is plain and 1e-5 is not. The
  // exponent has a sign and at least two digits.
  const FloatCase cases[] = {
      {"en-US", 999.123456f, "999.1235"},
      {"en-US", 987.65f, "987.65"},
      {"en-US", 900.0f, "900"},
      {"en-US", 0.1f, "0.1"},
      {"en-US", -1.5f, "-1.5"},
      {"en-US", 0.0f, "0"},
      {"en-US", 1234567.0f, "1234567"},
      {"en-US", 12345678.0f, "1.234568E+07"},
      {"en-US", 1e7f, "1E+07"},
      {"en-US", 1e10f, "1E+10"},
      {"en-US", 0.0001f, "0.0001"},
      {"en-US", 1e-5f, "1E-05"},
      {"en-US", 1.25e-7f, "1.25E-07"},
      {"en-US", std::numeric_limits<float>::max(), "3.402823E+38"},
      {"en-US", 982.4567f, "982.4567"},
      {"de-DE", 987.65f, "987,65"},
      {"de-DE", 1.25e-7f, "1,25E-07"},
      {"de-DE", -999.123456f, "-999,1235"},
      {"fr-FR", 987.65f, "987,65"},
      {"fr-FR", 1234567.0f, "1234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " expecting " + c.expected);
    Culture::SetCurrent(c.culture);
    EXPECT_EQ(Culture::FormatGeneralFloat(c.value), c.expected);
  }
}

TEST_F(CultureTest, FormatIntWritesPlainDecimal) {
  for (const char* culture : {"en-US", "de-DE", "fr-FR"}) {
    SCOPED_TRACE(culture);
    Culture::SetCurrent(culture);
    EXPECT_EQ(Culture::FormatInt(5), "5");
    EXPECT_EQ(Culture::FormatInt(-1), "-1");
    EXPECT_EQ(Culture::FormatInt(1234567), "1234567");
    // The smallest value is worth its own check, because its magnitude does not fit a positive
    // int32_t.
    EXPECT_EQ(Culture::FormatInt(INT32_MIN), "-2147483648");
    EXPECT_EQ(Culture::FormatInt(INT32_MAX), "2147483647");
  }
}

// An expected nullopt means that the text must be refused.
struct ParseFloatCase {
  const char* culture;
  const char* text;
  std::optional<double> expected;
};

TEST_F(CultureTest, ParseFloatFollowsTheCulturesSeparators) {
  // Group separators are skipped wherever they stand between whole digits, so "1,,2" is 12 and
  // "12,5" is 125 in en-US, and "987.65" is 98765 in de-DE. They are refused in front of the first
  // digit and after the decimal separator. Too small a number becomes zero, but too large a one is
  // refused. French text may group with a plain, a no-break or a narrow no-break space.
  const ParseFloatCase cases[] = {
      {"en-US", "12.5", 12.5},
      {"en-US", "  12.5 \t", 12.5},
      {"en-US", "-1.5e3", -1500},
      {"en-US", "+.5", 0.5},
      {"en-US", "5.", 5},
      {"en-US", "1E-05", 1e-5},
      {"en-US", "1e+10", 1e10},
      {"en-US", "1,234.5", 1234.5},
      {"en-US", "1,,2", 12},
      {"en-US", "12,5", 125},
      {"en-US", "999.1235", 999.1235},
      {"en-US", "007", 7},
      {"en-US", "1e-400", 0.0},
      {"en-US", "-0", -0.0},
      {"en-US", "1e400", std::nullopt},
      {"en-US", "1e", std::nullopt},
      {"en-US", "e5", std::nullopt},
      {"en-US", ",5", std::nullopt},
      {"en-US", "1.2.3", std::nullopt},
      {"en-US", "1.5,0", std::nullopt},
      {"en-US", "- 5", std::nullopt},
      {"en-US", "5-", std::nullopt},
      {"en-US", "", std::nullopt},
      {"en-US", "   ", std::nullopt},
      {"en-US", ".", std::nullopt},
      {"en-US", "abc", std::nullopt},
      {"en-US", "0x10", std::nullopt},
      {"en-US", "12.5abc", std::nullopt},
      {"de-DE", "987,65", 987.65},
      {"de-DE", "1.234,5", 1234.5},
      {"de-DE", "987.65", 98765},
      {"de-DE", "-1,5E3", -1500},
      {"fr-FR", "987,65", 987.65},
      {"fr-FR", "1 234,5", 1234.5},
      {"fr-FR", "1\u202F234,5", 1234.5},
      {"fr-FR", "1\u00A0234,5", 1234.5},
      {"fr-FR", "987.65", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " '" + c.text + "'");
    Culture::SetCurrent(c.culture);
    auto got = Culture::ParseFloat(c.text);
    // Compared first and fatally, so that the dereferences below happen only when both sides hold
    // a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected);
      // -0.0 and 0.0 compare equal, so only the sign bit shows that "-0" kept its minus.
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.expected));
    }
  }
}

TEST_F(CultureTest, ParseFloatReadsWhatFormatWrote) {
  const float values[] = {999.123456f, 987.65f,     -0.5f,    1e10f,
                          1e-5f,       12345678.0f, 3.0e-38f, std::numeric_limits<float>::max()};
  // sv-SE is included because it writes a different minus sign, which the reader has to accept for
  // -0.5.
  for (const char* culture : {"en-US", "de-DE", "fr-FR", "sv-SE"}) {
    Culture::SetCurrent(culture);
    for (float v : values) {
      std::string text = Culture::FormatGeneralFloat(v);
      SCOPED_TRACE(std::string(culture) + " " + text);
      auto back = Culture::ParseFloat(text);
      ASSERT_TRUE(back.has_value());
      // Seven digits are kept, so the value comes back within one unit of the seventh digit.
      EXPECT_NEAR(*back, v, std::fabs(v) * 1e-6);
    }
    // Infinity and NaN need their own checks, since a difference from either is not a usable
    // number for the comparison above.
    EXPECT_TRUE(std::isinf(
        *Culture::ParseFloat(Culture::FormatGeneralFloat(std::numeric_limits<float>::infinity()))));
    EXPECT_TRUE(std::isnan(*Culture::ParseFloat(Culture::FormatGeneralFloat(std::nanf("")))));
  }
}

struct ParseIntCase {
  const char* text;
  std::optional<int32_t> expected;
};

TEST_F(CultureTest, ParseIntTakesDigitsOnly) {
  // The limits are tested on both sides: 2147483647 is read and 2147483648 is refused, not wrapped
  // or clamped. Surrounding white space, a leading sign and leading zeros are fine. Fractions,
  // groups and exponents are not, even where the value would be whole, as in "1.0".
  const ParseIntCase cases[] = {
      {"5", 5},
      {" -1 ", -1},
      {"+7", 7},
      {"\t42\n", 42},
      {"0007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1.0", std::nullopt},
      {"1,000", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"- 1", std::nullopt},
      {"0x10", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const char* culture : {"en-US", "de-DE", "fr-FR"}) {
    Culture::SetCurrent(culture);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(culture) + " '" + c.text + "'");
      EXPECT_EQ(Culture::ParseInt(c.text), c.expected);
    }
  }
}

TEST_F(CultureTest, CultureWithUnicodeMinusStillReadsAsciiMinus) {
  Culture::SetCurrent("sv-SE");
  std::string written = Culture::FormatInt(-5);
  // The written sign is U+2212, not the ASCII hyphen, so both forms have to be readable.
  EXPECT_EQ(written, "\u22125");
  EXPECT_EQ(Culture::ParseInt(written), -5);
  EXPECT_EQ(Culture::ParseInt("-5"), -5);
  EXPECT_EQ(Culture::ParseFloat("-1,5"), -1.5);
}

class CultureEnvTest : public CultureTest {
 protected:
  // Starts each test with none of the variables set, whatever the machine running it uses.
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // Copies the text, because the pointer from getenv may become invalid once the environment
      // is changed. An unset variable is kept as nullopt, distinct from one set to an empty
      // string.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, v] : saved_) {
      // A variable that was absent before has to be removed again; setting it to an empty string
      // would not be the same.
      if (v)
        setenv(name, v->c_str(), 1);
      else
        unsetenv(name);
    }
    // The override replaces the base version, so the culture is reset only through this explicit
    // call.
    CultureTest::TearDown();
  }
  static constexpr const char* kNames[] = {"PAILTAP_LOCALE", "LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(CultureEnvTest, ProcessLocaleComesFromTheEnvironmentInPrecedenceOrder) {
  // The variables are added from weakest to strongest and earlier ones stay set. Each change of
  // name therefore shows that the new variable wins over those before it: LANG, LC_NUMERIC,
  // LC_ALL, then PAILTAP_LOCALE.
  setenv("LANG", "fr_FR.UTF-8", 1);
  // An empty name means "take it from the environment". The variable is looked up during this
  // call, so it has to be repeated after each change.
  Culture::SetCurrent("");
  EXPECT_EQ(Culture::CurrentName(), "fr-FR");
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  Culture::SetCurrent("");
  EXPECT_EQ(Culture::CurrentName(), "de-DE");
  setenv("LC_ALL", "en_US.UTF-8", 1);
  Culture::SetCurrent("");
  EXPECT_EQ(Culture::CurrentName(), "en-US");
  setenv("PAILTAP_LOCALE", "de-AT", 1);
  Culture::SetCurrent("");
  EXPECT_EQ(Culture::CurrentName(), "de-AT");
  EXPECT_EQ(Culture::FormatGeneralFloat(987.65f), "987,65");
}

TEST_F(CultureEnvTest, CAndUnreadableLocalesGiveTheInvariantCulture) {
  for (const char* tag : {"C", "POSIX", "C.UTF-8", "!!not a locale!!"}) {
    SCOPED_TRACE(tag);
    Culture::SetCurrent(tag);
    // The invariant culture has an empty name; it uses a decimal point and comma groups, as the
    // next two checks show.
    EXPECT_EQ(Culture::CurrentName(), "");
    EXPECT_EQ(Culture::FormatGeneralFloat(987.65f), "987.65");
    EXPECT_EQ(Culture::ParseFloat("1,234.5"), 1234.5);
  }
  Culture::SetCurrent("");  // nothing set at all
  EXPECT_EQ(Culture::CurrentName(), "");
}

TEST_F(CultureTest, ReadersOnOtherThreadsSeeOneCultureOrTheOther) {
  Culture::SetCurrent("en-US");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  readers.reserve(4);
  for (int t = 0; t < 4; ++t) {
    // Readers do not know which culture is active, so either separator is accepted, but a mixed or
    // broken text counts as bad. "987" has no separator and must read the same under both.
    readers.emplace_back([&] {
      while (!stop.load()) {
        std::string s = Culture::FormatGeneralFloat(987.65f);
        if (s != "987.65" && s != "987,65") bad.fetch_add(1);
        auto v = Culture::ParseFloat("987");
        if (!v || *v != 987) bad.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200; ++i) Culture::SetCurrent(i % 2 ? "de-DE" : "en-US");
  // Has to come before the joins, as the readers loop until they see it.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
