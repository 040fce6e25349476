// The three date texts: exact reading, 29 February, the absent "nan.nan.nan", and universal time
// through the system zone as TZ names it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/DateTimeUtils.h"
#include "BaseService/Utils/FormatError.h"
#include "tests/support/ScopedEnv.h"

namespace BaseService::Utils {
namespace {

using std::nullopt;

// Central European time with its summer rule, spelled out so no zone database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Several tests switch the current culture, so the fixture sets en-US again after each one. A test
// that names no culture relies on that, and a new test that changes it needs no cleanup of its
// own.
class DateTimeUtilsTest : public ::testing::Test {
 protected:
  // TearDown also runs when a failed ASSERT leaves the body early, so the reset cannot be skipped
  // as a last statement in the test could be.
  void TearDown() override { Culture::SetCurrent("en-US"); }
};

// The 29th moves to 1 March even in the leap year 2020, while the 28th stays. Only that one day is
// moved: 30 February and 31 April throw instead of rolling into the next month.
TEST_F(DateTimeUtilsTest, CreateDateTurnsTheTwentyNinthOfFebruaryIntoTheFirstOfMarchEveryYear) {
  EXPECT_EQ(DateTimeUtils::CreateDate(2021, 2, 29), DateTime::FromParts(2021, 3, 1));
  EXPECT_EQ(DateTimeUtils::CreateDate(2020, 2, 29), DateTime::FromParts(2020, 3, 1));
  EXPECT_EQ(DateTimeUtils::CreateDate(2020, 2, 28), DateTime::FromParts(2020, 2, 28));
  EXPECT_EQ(DateTimeUtils::CreateDate(2020, 2, 28).Kind(), DateTimeKind::Unspecified);
  EXPECT_THROW(DateTimeUtils::CreateDate(2021, 4, 31), std::out_of_range);
  EXPECT_THROW(DateTimeUtils::CreateDate(2021, 2, 30), std::out_of_range);
  EXPECT_THROW(DateTimeUtils::CreateDate(2021, 13, 1), std::out_of_range);
}

TEST_F(DateTimeUtilsTest, UniversalStampCutsToMillisecondsAndConvertsLocalTimeThroughTheZone) {
  // The zone must be set before the first conversion. The rule gives +1 h, and +2 h from the last
  // Sunday of March to the last Sunday of October, so 5 March is winter and 1 July is summer.
  const pailtap::test::ScopedEnv tz("TZ", kCentralEurope);
  // One tick short of 46 ms: rounding would print .046, and only cutting prints .045.
  const std::int64_t fraction = 45 * DateTime::kTicksPerMillisecond + 9999;  // 45.9999 ms
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(
                DateTime::FromParts(2020, 3, 5, 14, 7, 9, fraction, DateTimeKind::Utc)),
            "2020-03-05T14:07:09.045Z");
  // Unspecified counts as local: +1 h in winter, +2 h in summer.
  EXPECT_EQ(
      DateTimeUtils::GetUniversalDateString(DateTime::FromParts(2020, 3, 5, 15, 7, 9, fraction)),
      "2020-03-05T14:07:09.045Z");
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(DateTime::FromParts(2020, 7, 1, 12, 0, 0)),
            "2020-07-01T10:00:00.000Z");
  // A local value keeps the offset it was made with.
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(
                DateTime::FromParts(2020, 7, 1, 12, 0, 0, 0, DateTimeKind::Local, 330)),
            "2020-07-01T06:30:00.000Z");
  // An absent date writes as empty text, and GetDateTimeFromUniversal reads empty text as absent,
  // so absence survives both directions.
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(std::optional<DateTime>()), "");
  // Shifting year 1 back past its start stops at the start instead of failing.
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(DateTime()), "0001-01-01T00:00:00.000Z");
}

// The same value is converted under two zones in one process, which would fail if the zone were
// read once and remembered.
TEST_F(DateTimeUtilsTest, AChangedTimeZoneCountsWhileTheProcessRuns) {
  const DateTime noon = DateTime::FromParts(2020, 1, 15, 12, 0, 0);
  {
    const pailtap::test::ScopedEnv tz("TZ", "UTC0");
    EXPECT_EQ(DateTimeUtils::GetUniversalDateString(noon), "2020-01-15T12:00:00.000Z");
  }
  {
    // POSIX counts offsets westward, so -5:30 means 5 h 30 min ahead of universal time, and noon
    // becomes 06:30. The angle brackets allow a zone name that is not made of letters.
    const pailtap::test::ScopedEnv tz("TZ", "<+0530>-5:30");
    EXPECT_EQ(DateTimeUtils::GetUniversalDateString(noon), "2020-01-15T06:30:00.000Z");
    const std::optional<DateTime> local =
        DateTimeUtils::GetDateTimeFromUniversal("2020-01-15T06:30:00.000Z");
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(local);
    EXPECT_EQ(local->Hour(), 12);
    EXPECT_EQ(local->OffsetMinutes(), 330);
  }
}

TEST_F(DateTimeUtilsTest, UniversalStampReadsExactlyIntoLocalTime) {
  const pailtap::test::ScopedEnv tz("TZ", kCentralEurope);
  // 5 March comes before the change to summer time, so 14:07 universal reads as 15:07 with an
  // offset of 60 minutes.
  const std::optional<DateTime> winter =
      DateTimeUtils::GetDateTimeFromUniversal("2020-03-05T14:07:09.045Z");
  ASSERT_TRUE(winter);
  EXPECT_EQ(winter->Kind(), DateTimeKind::Local);
  EXPECT_EQ(*winter, DateTime::FromParts(2020, 3, 5, 15, 7, 9, 45 * DateTime::kTicksPerMillisecond,
                                         DateTimeKind::Local, 60));
  EXPECT_EQ(DateTimeUtils::GetUniversalDateString(*winter), "2020-03-05T14:07:09.045Z");
  // The offset is chosen for the instant being read, not for the zone as a whole: the same TZ
  // gives 60 minutes in March and 120 in July.
  EXPECT_EQ(DateTimeUtils::GetDateTimeFromUniversal("2020-07-01T10:00:00.000Z")->OffsetMinutes(),
            120);
  EXPECT_EQ(DateTimeUtils::GetDateTimeFromUniversal(nullopt), nullopt);
  EXPECT_EQ(DateTimeUtils::GetDateTimeFromUniversal(""), nullopt);
  // Each text breaks the pattern in one way: no milliseconds, no Z, a space for the T, a trailing
  // space, a fourth fraction digit, an impossible day, a two-digit year. Unlike null or empty
  // text, these throw.
  for (const char* bad :
       {"2020-03-05T14:07:09Z", "2020-03-05T14:07:09.045", "2020-03-05 14:07:09.045Z",
        "2020-03-05T14:07:09.045Z ", "2020-03-05T14:07:09.0451Z", "2020-02-30T00:00:00.000Z",
        "20-03-05T14:07:09.045Z"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(DateTimeUtils::GetDateTimeFromUniversal(bad), FormatError);
  }
}

// The dotted day text must read the same in both cultures. The reader that expects a time also
// takes the bare three-part nan text as absent.
TEST_F(DateTimeUtilsTest, DayTextIsReadExactlyAndNanInAnyCaseIsAbsent) {
  for (const char* culture : {"en-US", "de-DE"}) {
    SCOPED_TRACE(culture);
    Culture::SetCurrent(culture);
    for (const char* absent : {"NaN.NaN.NaN", "nan.nan.nan", "NAN.nan.nAn", ""}) {
      SCOPED_TRACE(absent);
      EXPECT_EQ(DateTimeUtils::FromAppDateFormatToNullableDate(absent), nullopt);
      EXPECT_EQ(DateTimeUtils::FromAppDateFormatWithTimeToNullableDate(absent), nullopt);
    }
    EXPECT_EQ(DateTimeUtils::FromAppDateFormatToNullableDate(nullopt), nullopt);
    EXPECT_EQ(DateTimeUtils::FromAppDateFormatToNullableDate("05.03.2020"),
              DateTime::FromParts(2020, 3, 5));
    // The reader keeps 29 February of a leap year, whereas CreateDate would move it to 1 March.
    EXPECT_EQ(DateTimeUtils::FromAppDateFormat("29.02.2020"), DateTime::FromParts(2020, 2, 29));
    // Covers missing padding, wrong year length, a leading space, other separators, days and years
    // that do not exist, a two-part nan and a trailing time. The nullable reader throws on them
    // too: it forgives absence, not bad text.
    for (const char* bad :
         {"5.3.2020", "05.03.20", "05.03.20201", " 05.03.2020", "05/03/2020", "31.04.2020",
          "29.02.2021", "00.01.2020", "05.03.0000", "nan.nan", "05.03.2020 00:00:00"}) {
      SCOPED_TRACE(bad);
      EXPECT_THROW(DateTimeUtils::FromAppDateFormat(bad), FormatError);
      EXPECT_THROW(DateTimeUtils::FromAppDateFormatToNullableDate(bad), FormatError);
    }
  }
}

TEST_F(DateTimeUtilsTest, DayWithTimeUsesTheCulturesTimeSeparatorBothWays) {
  const DateTime d = DateTime::FromParts(2020, 3, 5, 14, 7, 9);
  // Only the time separator changes with the culture; the dots in the date stay.
  const struct {
    const char* culture;
    const char* text;
  } cases[] = {{"en-US", "05.03.2020 14:07:09"},
               {"de-DE", "05.03.2020 14:07:09"},
               {"fi-FI", "05.03.2020 14.07.09"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.culture);
    Culture::SetCurrent(c.culture);
    EXPECT_EQ(DateTimeUtils::ToAppDateFormatWithTime(d), c.text);
    EXPECT_EQ(DateTimeUtils::FromAppDateFormatWithTime(c.text), d);
    EXPECT_EQ(DateTimeUtils::FromAppDateFormatWithTimeToNullableDate(c.text), d);
  }
  // The loop leaves fi-FI current, under which the dotted time in the list below would be valid.
  Culture::SetCurrent("en-US");
  for (const char* bad : {"05.03.2020 24:00:00", "05.03.2020 14:07", "05.03.2020T14:07:09",
                          "05.03.2020  14:07:09", "05.03.2020 14.07.09", "05.03.2020 14:07:60"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(DateTimeUtils::FromAppDateFormatWithTime(bad), FormatError);
  }
}

TEST_F(DateTimeUtilsTest, WritingPadsEveryFieldAndGivesEmptyTextForAnAbsentDate) {
  EXPECT_EQ(DateTimeUtils::ToAppDateFormat(DateTime::FromParts(5, 3, 7, 1, 2, 3)), "07.03.0005");
  EXPECT_EQ(DateTimeUtils::ToAppDateFormatWithTime(DateTime::FromParts(5, 3, 7, 1, 2, 3)),
            "07.03.0005 01:02:03");
  EXPECT_EQ(DateTimeUtils::ToAppDateFormat(std::optional<DateTime>()), "");
  EXPECT_EQ(DateTimeUtils::ToAppDateFormatWithTime(std::optional<DateTime>()), "");
  EXPECT_EQ(
      DateTimeUtils::ToAppDateFormat(std::optional<DateTime>(DateTime::FromParts(2020, 12, 31))),
      "31.12.2020");
}

// Only FormatError is caught, so any other exception type fails the test.
TEST_F(DateTimeUtilsTest, HostileTextIsRefusedWithAFormatErrorOfBoundedSize) {
  const std::string longText(1 << 20, '9');
  // The explicit length 11 keeps the NUL inside the string. Without it the text would end at the
  // NUL and be the valid date 05.03.2020.
  for (const std::string& s : {longText, std::string("\xED\xA0\x80.03.2020"),
                               std::string("05.03.2020\0", 11), std::string("\xFF\xFE")}) {
    try {
      DateTimeUtils::FromAppDateFormat(s);
      ADD_FAILURE() << "read as a date";
    } catch (const FormatError& e) {
      // With an input of 1,048,576 characters, this limit means the message cannot repeat the
      // input whole.
      EXPECT_LT(std::string(e.what()).size(), 200u);
    }
  }
}

}  // namespace
}  // namespace BaseService::Utils
