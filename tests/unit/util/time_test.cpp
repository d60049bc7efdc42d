/*
 * Checks the time helpers from text to number and back: RFC 3339 strings are parsed into a value
 * holding local fields, nanoseconds and an offset, whose unix_seconds() the formatters and age
 * functions are then tested against. Accepted and rejected inputs come first, then leap seconds
 * and leap days, then output. Expected values are fixed except in the last check, which reads the
 * system clock.
 */
#include "util/time.h"

#include <gtest/gtest.h>

#include <utility>

namespace quarn::util {
namespace {

TEST(TimeParse, AcceptsRfc3339Forms) {
  auto t = parse_rfc3339("2024-01-02T11:04:05.123456789+08:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->year, 2024);
  EXPECT_EQ(t->hour, 11);
  EXPECT_EQ(t->nanosecond, 123456789u);
  EXPECT_EQ(t->offset_seconds, 8 * 3600);
  // 11:04:05 at +08:00 is 03:04:05Z, so both sides must give the same second; the fraction does
  // not count in unix_seconds().
  EXPECT_EQ(t->unix_seconds(), parse_rfc3339("2024-01-02T03:04:05Z")->unix_seconds());

  for (const char* ok :
       {"2024-01-02t03:04:05z", "2024-01-02 03:04:05-05:30", "2024-02-29T00:00:00.5Z", "1970-01-01T00:00:00Z"})
    EXPECT_TRUE(parse_rfc3339(ok)) << ok;
  EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:00Z")->unix_seconds(), 0);
  // A negative offset is added to reach UTC: local midnight at -01:00 is 01:00Z, so 951868800 +
  // 3600 = 951872400.
  EXPECT_EQ(parse_rfc3339("2000-03-01T00:00:00-01:00")->unix_seconds(), 951872400);
}

TEST(TimeParse, RejectsWhatIsNotRfc3339) {
  for (const char* bad :
       {"", "yesterday", "2024-01-02", "2024-01-02T03:04:05", "2024-01-02T03:04Z", "2023-02-29T00:00:00Z",
        "2024-13-01T00:00:00Z", "2024-01-02T24:00:00Z", "2024-01-02T03:04:05.Z", "2024-01-02T03:04:05+0800",
        "2024-01-02T03:04:05Z ", "2024-1-02T03:04:05Z", "2024-01-02X03:04:05Z",
        // Offsets past a day or an hour.
        "2024-01-02T03:04:05+24:00", "2024-01-02T03:04:05+05:60", "2024-01-02T03:04:05-24:00"})
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

// A leap second is read as the last second of its minute, so a time at it
// stays before the next day (or hour, or minute) begins; :61 is no second.
TEST(TimeParse, ALeapSecondCountsAsTheLastSecondOfItsMinute) {
  // The +08:00 row crosses into the previous UTC year, and the last row shows that :60 is taken in
  // an ordinary minute too.
  const std::pair<const char*, const char*> rows[] = {
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:59Z"},      {"2016-12-31T23:59:60.5Z", "2016-12-31T23:59:59Z"},
      {"2015-06-30T23:59:60+00:00", "2015-06-30T23:59:59Z"}, {"2017-01-01T07:59:60+08:00", "2016-12-31T23:59:59Z"},
      {"2024-01-02T03:04:60Z", "2024-01-02T03:04:59Z"},
  };
  for (auto [leap, as] : rows) {
    const auto t = parse_rfc3339(leap);
    ASSERT_TRUE(t) << leap;
    EXPECT_EQ(format_rfc3339_utc(t->unix_seconds()), as) << leap;
  }
  const auto next_day = parse_rfc3339("2017-01-01T00:00:00Z");
  EXPECT_LT(parse_rfc3339("2016-12-31T23:59:60Z")->unix_seconds(), next_day->unix_seconds());
  EXPECT_FALSE(parse_rfc3339("2016-12-31T23:59:61Z"));
}

// February 29 exists in years divisible by 4, except centuries not divisible
// by 400.
TEST(TimeParse, LeapDaysFollowTheGregorianRule) {
  struct Case {
    const char* date;
    bool exists;
  } cases[] = {
      {"2000-02-29", true},  {"2100-02-29", false}, {"1900-02-29", false}, {"2400-02-29", true},
      {"2024-02-29", true},  {"2023-02-29", false}, {"2000-02-30", false}, {"0000-02-29", true},
      {"9999-02-29", false}, {"2100-02-28", true},  {"2100-03-01", true},
  };
  for (const auto& c : cases) {
    const auto t = parse_rfc3339(std::string(c.date) + "T12:00:00Z");
    EXPECT_EQ(t.has_value(), c.exists) << c.date;
    // The round trip catches a wrong day count: a leap day counted in 2100 would shift 2100-03-01
    // by one day.
    if (t) EXPECT_EQ(format_rfc3339_utc(t->unix_seconds()), std::string(c.date) + "T12:00:00Z") << c.date;
  }
}

TEST(TimeFormat, TableFormKeepsTheOwnOffset) {
  EXPECT_EQ(format_table_time(*parse_rfc3339("2024-01-02T03:04:05Z")), "2024-01-02 03:04:05");
  // The fraction is cut, not rounded up to :06.
  EXPECT_EQ(format_table_time(*parse_rfc3339("2024-01-02T11:04:05.999+08:00")), "2024-01-02 11:04:05");
  EXPECT_EQ(format_rfc3339_utc(951872400), "2000-03-01T01:00:00Z");
  // Before 1970 the split into days must round down: -1 is day -1, second 86399.
  EXPECT_EQ(format_rfc3339_utc(-1), "1969-12-31T23:59:59Z");
}

// Each unit is a whole division, tested at both sides of its limits: 29 days / 7 gives 4 weeks,
// 364 / 30 gives 12 months, and 365 starts years. A negative age reads like one under a minute.
TEST(TimeRelative, Steps) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {-3600, "刚刚"},
      {0, "刚刚"},
      {59, "刚刚"},
      {60, "约 1 分钟前"},
      {3599, "约 59 分钟前"},
      {3600, "约 1 小时前"},
      {86399, "约 23 小时前"},
      {86400, "约 1 天前"},
      {6 * 86400, "约 6 天前"},
      {7 * 86400, "约 1 周前"},
      {29 * 86400, "约 4 周前"},
      {30 * 86400, "约 1 个月前"},
      {364 * 86400, "约 12 个月前"},
      {365 * 86400, "约 1 年前"},
      {3 * 365 * 86400, "约 3 年前"},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_age_text(c.seconds), c.text) << c.seconds;
}

TEST(TimeRelative, SecondsBetweenCutsTowardZero) {
  auto t = *parse_rfc3339("2024-01-01T00:00:00.900Z");
  std::int64_t base = t.unix_seconds();
  // 60.8 - 0.9 = 59.9 s, so the nanoseconds must borrow a second.
  EXPECT_EQ(seconds_between(t, {base + 60, 800'000'000}), 59);
  EXPECT_EQ(seconds_between(t, {base + 60, 900'000'000}), 60);
  EXPECT_EQ(seconds_between(t, {base - 1, 0}), -1);  // -1.9 s cuts to -1
  auto now = unix_now();
  EXPECT_GT(now.seconds, 1'700'000'000);
}

}  // namespace
}  // namespace quarn::util
