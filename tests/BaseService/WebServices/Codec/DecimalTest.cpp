// The exact decimal: text forms as the services write them, the 15-digit conversion from double,
// comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "BaseService/Utils/Decimal.h"

namespace BaseService::Utils {
namespace {

TEST(DecimalTest, DoubleConvertsWithFifteenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // Rounding to 15 significant digits hides binary noise: 0.1 + 0.2 is 0.30000000000000004 as a
  // double and comes out as 0.3, trailing zeros dropped. Large values keep 15 digits and are
  // filled up with zeros. 1e-30 lies below the 28th decimal place and becomes 0, and negative zero
  // loses its sign.
  const Case cases[] = {
      {1000.0 - 25.5, "974.5"},
      {1000.0 - 30.0, "970"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {123456789012345678.0, "123456789012346000"},
      {25500.0, "25500"},
      {1e-28, "0.0000000000000000000000000001"},
      {1e-30, "0"},
      {-0.0, "0"},
      {1.23456789012345e-20,
       "0.0000000000000000000123456789"},  // 28 places hold only part of the 15 digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal::FromDouble(c.value).ToString(), c.text);
  }
}

TEST(DecimalTest, DoubleOutsideTheRangeIsAnError) {
  EXPECT_THROW(Decimal::FromDouble(std::numeric_limits<double>::quiet_NaN()), std::overflow_error);
  EXPECT_THROW(Decimal::FromDouble(std::numeric_limits<double>::infinity()), std::overflow_error);
  // The largest decimal is 79228162514264337593543950335, about 7.92e28, so 8e28 is just outside
  // and 7.9e28 just inside.
  EXPECT_THROW(Decimal::FromDouble(8e28), std::overflow_error);
  EXPECT_NO_THROW(Decimal::FromDouble(7.9e28));
}

TEST(DecimalTest, ParsesSchemaDecimalTextAndKeepsItsScale) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Unlike the conversion from double, parsing keeps trailing zeros, so 974.50 retains two places.
  // A plus sign and surplus leading zeros are dropped, a missing leading zero is added, and a
  // negative zero loses its sign but not its scale.
  const Case cases[] = {
      {"974.50", "974.50"},
      {"+1.5", "1.5"},
      {"-0.25", "-0.25"},
      {"-0.00", "0.00"},
      {".5", "0.5"},
      {"5.", "5"},
      {"007", "7"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"-79228162514264337593543950335", "-79228162514264337593543950335"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      // Past 28 places the rest is rounded half away from zero.
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"1.23456789012345678901234567891", "1.2345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = Decimal::Parse(c.text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->ToString(), c.written);
  }
}

TEST(DecimalTest, RejectsTextThatIsNoSchemaDecimal) {
  // Exponents, blanks and decimal commas are no part of the schema form. The last text is one
  // above the largest value: Parse reports that with an empty result, where FromDouble throws.
  for (const char* text : {"", "-", "+", ".", "1e5", "1.2.3", " 1", "1 ", "abc", "0x10", "--1",
                           "1,5", "79228162514264337593543950336"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Decimal::Parse(text).has_value());
  }
}

TEST(DecimalTest, ComparesNumbersNotDigits) {
  // The two sides are held with different scales, as 15 with one place and 150 with two, yet must
  // compare equal.
  EXPECT_EQ(*Decimal::Parse("1.5"), *Decimal::Parse("1.50"));
  EXPECT_EQ(*Decimal::Parse("0"), *Decimal::Parse("-0.000"));
  EXPECT_NE(*Decimal::Parse("1.5"), *Decimal::Parse("1.05"));
  EXPECT_LT(*Decimal::Parse("-2"), *Decimal::Parse("-1.5"));
  EXPECT_LT(*Decimal::Parse("-1.5"), Decimal());
  EXPECT_LT(Decimal(), *Decimal::Parse("0.0000000000000000000000000001"));
  // Both sides have the same 29 digits and differ in scale alone, so comparing digits would call
  // them equal.
  EXPECT_GT(*Decimal::Parse("79228162514264337593543950335"),
            *Decimal::Parse("7922816251426433759354395033.5"));
  // Giving the right side one decimal place to match 0.5 would need more digits than a decimal can
  // hold, so the comparison must cope with that overflow.
  EXPECT_LT(*Decimal::Parse("0.5"), *Decimal::Parse("79228162514264337593543950335"));
}

TEST(DecimalTest, ScaledIntegersAndNormalisation) {
  // The second argument is the number of decimal places: 255000000 with four is 25500.0000. The
  // zeros stay until Normalized removes them.
  EXPECT_EQ(Decimal::FromScaled(255000000, 4).ToString(), "25500.0000");
  EXPECT_EQ(Decimal::FromScaled(255000000, 4).Normalized().ToString(), "25500");
  EXPECT_EQ(Decimal::FromScaled(-5, 3).ToString(), "-0.005");
  // The magnitude of this minimum does not fit in a signed 64-bit integer, so plain negation would
  // overflow.
  EXPECT_EQ(Decimal::FromInt64(std::numeric_limits<std::int64_t>::min()).ToString(),
            "-9223372036854775808");
  // 28 is the highest scale, so 29 is refused even for a small number.
  EXPECT_THROW(Decimal::FromScaled(1, 29), std::out_of_range);
  EXPECT_DOUBLE_EQ(Decimal::Parse("974.5")->ToDouble(), 974.5);
  EXPECT_DOUBLE_EQ(Decimal::Parse("-0.001")->ToDouble(), -0.001);
}

}  // namespace
}  // namespace BaseService::Utils
