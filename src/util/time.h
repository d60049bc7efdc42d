#pragma once
// RFC 3339 timestamps: parsing, the table form and relative ages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::util {

// A date and time as written in its text, with the offset it was written in.
struct DateTime {
  int year = 1970;  // 0 ..= 9999
  int month = 1;    // 1 ..= 12
  int day = 1;      // 1 ..= days of the month
  int hour = 0;     // 0 ..= 23
  int minute = 0;   // 0 ..= 59
  int second = 0;   // 0 ..= 60 (a leap second)
  std::uint32_t nanosecond = 0;
  int offset_seconds = 0;  // east of UTC

  // Seconds since 1970-01-01T00:00:00Z of the instant it names (a leap second
  // counts as the second before it).
  std::int64_t unix_seconds() const;
};

// "YYYY-MM-DD" + "T", "t" or " " + "HH:MM:SS" + optional ".fraction" +
// "Z", "z" or "+HH:MM"/"-HH:MM". Anything else, or an impossible date, is none.
std::optional<DateTime> parse_rfc3339(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" in the timestamp's own offset (no time-zone conversion).
std::string format_table_time(const DateTime& t);

// The UTC date and time of a Unix instant.
DateTime utc_from_unix(std::int64_t seconds, std::uint32_t nanosecond = 0);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string format_rfc3339_utc(std::int64_t seconds);

// Now, as seconds and nanoseconds since the Unix epoch.
struct UnixTime {
  std::int64_t seconds = 0;
  std::uint32_t nanosecond = 0;
};
UnixTime unix_now();

// Whole seconds from `t` to `now`, cut toward zero (negative for a future time).
std::int64_t seconds_between(const DateTime& t, UnixTime now);

// The age text for a number of seconds: "刚刚" below a minute or in the future,
// then "约 N 分钟前", "约 N 小时前", "约 N 天前", "约 N 周前", "约 N 个月前", "约 N 年前".
std::string relative_age_text(std::int64_t seconds);

}  // namespace quarn::util
