// Our date-time: calendar fields, the XML Schema text form with offsets, and conversions through
// the system zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "BaseService/Utils/DateTime.h"

namespace BaseService::Utils {
namespace {

// Each row is checked both ways: ToXmlString has to give the text exactly, and ParseXml of that
// text has to give back an equal value.
TEST(DateTimeTest, WritesSchemaTextWithOffsetZoneOrNothing) {
  struct Case {
    DateTime value;
    const char* text;
  };
  // The seventh argument counts ticks of 100 ns, so 450000 is 0.045 s: leading zeros stay,
  // trailing ones go, and a zero fraction loses its point as well. The last argument is the offset
  // in minutes, so -330 prints as -05:30. Local time with offset 0 is written +00:00, which keeps
  // it apart from the Z of UTC, and an unspecified value gets no suffix.
  const Case cases[] = {
      {DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, DateTimeKind::Local, 60),
       "2026-12-22T23:25:10.1234567+01:00"},
      {DateTime::FromParts(2026, 12, 22, 23, 25, 10, 5000000, DateTimeKind::Local, -330),
       "2026-12-22T23:25:10.5-05:30"},
      {DateTime::FromParts(2026, 12, 22, 23, 25, 10, 0, DateTimeKind::Local, 0),
       "2026-12-22T23:25:10+00:00"},
      {DateTime::FromParts(2020, 3, 5, 14, 7, 9, 450000, DateTimeKind::Utc),
       "2020-03-05T14:07:09.045Z"},
      {DateTime::FromParts(1, 1, 1), "0001-01-01T00:00:00"},
      {DateTime::FromTicks(DateTime::kMaxTicks, DateTimeKind::Utc), "9999-12-31T23:59:59.9999999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.ToXmlString(), c.text);
    const auto back = DateTime::ParseXml(c.text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
  }
}

TEST(DateTimeTest, ReadsOtherSchemaFormsAndRejectsWhatIsNone) {
  // Digits past the seventh are cut off, not rounded: .123456789 gives 1234567 ticks, where
  // rounding would give 1234568.
  EXPECT_EQ(DateTime::ParseXml("2026-12-22T23:25:10.123456789Z"),
            DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, DateTimeKind::Utc));
  // Hour 24 is accepted as the midnight that ends a day, so it reads as 00:00 of the next date.
  // That is why the list below refuses 24:00:01, and also 24:00:00 on the last day of year 9999,
  // which has no next day in range.
  EXPECT_EQ(DateTime::ParseXml("2026-12-22T24:00:00"), DateTime::FromParts(2026, 12, 23));
  EXPECT_EQ(DateTime::ParseXml("2024-02-29T00:00:00"), DateTime::FromParts(2024, 2, 29));
  // Among these, 1900 fails because a century year has a leap day only when 400 divides it, and
  // +15:00 because schema offsets stop at 14 hours.
  for (const char* text :
       {"", "2026-12-22", "2026-12-22 23:25:10", "2026-02-29T00:00:00", "1900-02-29T00:00:00",
        "0000-01-01T00:00:00", "2026-13-01T00:00:00", "2026-12-22T23:60:00", "2026-12-22T24:00:01",
        "2026-12-22T23:25:10.", "2026-12-22T23:25:10+15:00", "2026-12-22T23:25:10+01:60",
        "2026-12-22T23:25:10Zx", "2026-12-22T23:25:10+0100", "9999-12-31T24:00:00"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DateTime::ParseXml(text).has_value());
  }
}

TEST(DateTimeTest, TicksCountFromYearOneAndRejectImpossibleDates) {
  EXPECT_EQ(DateTime::FromParts(1970, 1, 1).Ticks(), DateTime::kUnixEpochTicks);
  EXPECT_EQ(DateTime::FromParts(9999, 12, 31, 23, 59, 59, 9999999).Ticks(), DateTime::kMaxTicks);
  const DateTime d = DateTime::FromParts(2000, 2, 29, 13, 14, 15, 1600000);
  EXPECT_EQ(d.Year(), 2000);
  EXPECT_EQ(d.Month(), 2);
  EXPECT_EQ(d.Day(), 29);
  EXPECT_EQ(d.Hour(), 13);
  EXPECT_EQ(d.Minute(), 14);
  EXPECT_EQ(d.Second(), 15);
  EXPECT_EQ(d.FractionTicks(), 1600000);
  EXPECT_THROW(DateTime::FromParts(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::FromParts(2026, 4, 31), std::out_of_range);
  EXPECT_THROW(DateTime::FromTicks(-1), std::out_of_range);
  EXPECT_THROW(DateTime::FromParts(2026, 1, 1, 0, 0, 0, 0, DateTimeKind::Local, 15 * 60),
               std::out_of_range);
  // The largest tick count is itself valid, so the exception has to come from AddTicks going one
  // past it.
  EXPECT_THROW((void)DateTime::FromTicks(DateTime::kMaxTicks).AddTicks(1), std::out_of_range);
  // Subtraction yields ticks: 25.5 s at 10,000,000 ticks a second is 255,000,000.
  EXPECT_EQ(DateTime::FromParts(2026, 1, 1, 0, 0, 25, 5000000) - DateTime::FromParts(2026, 1, 1),
            255000000);
}

TEST(DateTimeTest, ConvertsThroughTheSystemZone) {
  const char* previous = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer serves just to tell an unset variable from an empty one.
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();

  // The zone set above is one hour ahead of UTC, and two from the last Sunday of March to the last
  // Sunday of October. So 12:00Z in July becomes 14:00+02:00, while the December value moves by
  // one hour.
  const DateTime summerUtc = DateTime::FromParts(2026, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(summerUtc.ToLocalTime().ToXmlString(), "2026-07-01T14:00:00+02:00");
  const DateTime winterUtc =
      DateTime::FromParts(2026, 12, 22, 22, 25, 10, 1234567, DateTimeKind::Utc);
  EXPECT_EQ(winterUtc.ToLocalTime().ToXmlString(), "2026-12-22T23:25:10.1234567+01:00");
  EXPECT_EQ(winterUtc.ToLocalTime().ToUniversalTime(), winterUtc);
  // An unspecified value counts as local time on the way to universal time.
  EXPECT_EQ(DateTime::FromParts(2026, 7, 1, 14, 0).ToUniversalTime(), summerUtc);
  // The offset depends on the day the test runs, so both the winter and the summer value pass.
  const DateTime now = DateTime::Now();
  EXPECT_EQ(now.Kind(), DateTimeKind::Local);
  EXPECT_TRUE(now.OffsetMinutes() == 60 || now.OffsetMinutes() == 120);

  // The checks above are EXPECTs, which carry on after a failure, so a failed one still leaves the
  // zone restored for later tests in this process.
  if (previous) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace BaseService::Utils
