/*
 * Converts between RFC 3339 text, calendar fields and Unix seconds with integer arithmetic, so no
 * time zone database or locale plays a part. parse_rfc3339 range-checks the fields and keeps the
 * written offset; DateTime::unix_seconds removes that offset through days_from_civil, and
 * utc_from_unix goes back through civil_from_days. An age comes from unix_now, seconds_between and
 * relative_age_text in turn.
 */
#include "util/time.h"

#include <chrono>

#include <fmt/format.h>

namespace quarn::util {
namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end. For 1970-01-01, y is 1969, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down, which keeps
  // doe within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing: on an era's last day 146096 - 100 + 4 - 1 = 145999
  // still gives year 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Reads exactly n ASCII digits; out is written only on success.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::int64_t DateTime::unix_seconds() const {
  std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // A leap second, 60, is folded into 59.
  int sec = second > 59 ? 59 : second;
  return days * 86400 + hour * 3600 + minute * 60 + sec - offset_seconds;
}

std::optional<DateTime> parse_rfc3339(std::string_view s) {
  DateTime t;
  // The length test comes before s[4] and covers the fixed positions up to 18.
  if (!digits(s, 0, 4, t.year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, t.month) || s[7] != '-' ||
      !digits(s, 8, 2, t.day))
    return std::nullopt;
  char sep = s[10];
  if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
  if (!digits(s, 11, 2, t.hour) || s[13] != ':' || !digits(s, 14, 2, t.minute) || s[16] != ':' ||
      !digits(s, 17, 2, t.second))
    return std::nullopt;
  // The month is checked before days_in_month uses it as an array index.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 60)
    return std::nullopt;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    std::uint32_t nanos = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits after the ninth are consumed but dropped, which keeps nanos below 10^9. The loop
      // below scales short fractions: .5 becomes 500000000.
      if (i - start < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s[i] - '0');
      ++i;
    }
    if (i == start) return std::nullopt;
    for (std::size_t k = i - start; k < 9; ++k) nanos *= 10;
    t.nanosecond = nanos;
  }
  // The offset is mandatory, so text that ends here is refused.
  if (i >= s.size()) return std::nullopt;
  char z = s[i];
  if (z == 'Z' || z == 'z') {
    ++i;
  } else if (z == '+' || z == '-') {
    int oh = 0, om = 0;
    if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om))
      return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    t.offset_seconds = (oh * 3600 + om * 60) * (z == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return t;
}

std::string format_table_time(const DateTime& t) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

DateTime utc_from_unix(std::int64_t seconds, std::uint32_t nanosecond) {
  DateTime t;
  // Rounds down for negative seconds: -1 gives day -1 and rest 86399, that is 1969-12-31 23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  t.nanosecond = nanosecond;
  return t;
}

std::string format_rfc3339_utc(std::int64_t seconds) {
  DateTime t = utc_from_unix(seconds);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Weak: a test program may put a clock of its own in its place (the shipped
// program has only this one).
__attribute__((weak)) UnixTime unix_now() {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::int64_t secs = ns / 1'000'000'000;
  std::int64_t frac = ns % 1'000'000'000;
  // Before the epoch the remainder is negative; borrowing a second keeps nanosecond within 0 to
  // 999999999.
  if (frac < 0) {
    frac += 1'000'000'000;
    --secs;
  }
  return {secs, static_cast<std::uint32_t>(frac)};
}

std::int64_t seconds_between(const DateTime& t, UnixTime now) {
  // 128 bits are needed: year 9999 in nanoseconds is about 2.5e20, past the 64-bit range.
  __int128 then_ns = static_cast<__int128>(t.unix_seconds()) * 1'000'000'000 + t.nanosecond;
  __int128 now_ns = static_cast<__int128>(now.seconds) * 1'000'000'000 + now.nanosecond;
  return static_cast<std::int64_t>((now_ns - then_ns) / 1'000'000'000);  // truncates toward zero
}

// Each unit is cut down, never rounded: 29 days are 4 weeks, 364 days 12 months, 365 days 1 year.
std::string relative_age_text(std::int64_t s) {
  if (s < 60) return "刚刚";
  if (s < 3600) return fmt::format("约 {} 分钟前", s / 60);
  if (s < 86400) return fmt::format("约 {} 小时前", s / 3600);
  std::int64_t days = s / 86400;
  if (s < 604800) return fmt::format("约 {} 天前", days);
  if (s < 2592000) return fmt::format("约 {} 周前", days / 7);
  if (s < 31536000) return fmt::format("约 {} 个月前", days / 30);
  return fmt::format("约 {} 年前", s / 31536000);
}

}  // namespace quarn::util
