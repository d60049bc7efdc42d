// quarnctl user calendar
#include <optional>
#include <string>

#include <charconv>
#include <cstdint>
#include <ctime>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct CalendarArgs {
  std::optional<std::string> username;
  std::optional<std::string> year;
};

// Uses the machine's local time zone, so around New Year the result can differ from the UTC year.
// tm_year counts from 1900: 126 gives "2026".
std::string current_local_year() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::to_string(tm.tm_year + 1900);
}

// The month "YYYY-MM" of a day key: its first six ASCII digits, whatever
// separates them; none with fewer.
std::optional<std::string> month_of(std::string_view key) {
  std::string digits;
  for (char c : key) {
    if (c >= '0' && c <= '9') digits += c;
    // Tested after every character, so scanning stops at the sixth digit: "20260101" and
    // "2026-01-01" both give "2026-01". The month number itself is not range-checked.
    if (digits.size() == 6) return digits.substr(0, 4) + "-" + digits.substr(4, 2);
  }
  return std::nullopt;
}

// The shortest text that reads back as the same double, written out without
// an exponent (2.5e-7 is 0.00000025), no fraction for whole values.
std::string points_text(double v) {
  char buf[512];  // the longest fixed form of a double (about 330 digits) fits
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // to_chars reports a full buffer through ec; the text then comes from fmt instead.
  if (ec != std::errc()) return fmt::format("{}", v);
  // to_chars writes no terminating NUL, so the end pointer sets the length.
  return std::string(buf, end);
}

// JSON output returns the days as received; the grouping by month below serves the table only.
void run(Context& ctx, const CalendarArgs& a) {
  const auto& client = ctx.client();
  const std::string user = resolve_target_user(ctx, a.username);
  const std::string year = a.year ? *a.year : current_local_year();
  auto days = api::get_user_activity_calendar(client, user, api::CalendarQuery{.year = year});
  if (ctx.json()) return core::print_json(ctx, days);
  // Month to (active days, points). The map sorts its keys as text, which for "YYYY-MM" is also
  // date order, so the rows come out oldest first.
  std::map<std::string, std::pair<std::uint64_t, double>> months;
  for (const auto& [day, counts] : days) {
    auto month = month_of(day);
    if (!month) continue;
    // The entry is created before the score is looked at, so a month whose days all score zero
    // still gets a row. Scores of 2.5, 0 and 1 in one month give 2 active days and 3.5 points.
    auto& m = months[*month];
    const double score = counts.score.value_or(0);
    if (score > 0) {
      m.first += 1;
      m.second += score;
    }
  }
  tui::Table table(
      {tui::table_column("月份", 10), tui::table_column("活跃天数", 10), tui::table_column("活跃点总数", 12)});
  // Summed from the monthly figures, so the closing row agrees with the rows above it.
  std::uint64_t total_days = 0;
  double total_points = 0;
  for (const auto& [month, m] : months) {
    tui::table_add_row(table, {month, std::to_string(m.first), points_text(m.second)});
    total_days += m.first;
    total_points += m.second;
  }
  tui::table_add_row(table, {"总计", std::to_string(total_days), points_text(total_points)});
  print_table(ctx, table);
}

}  // namespace

Command calendar_command() {
  return Cmd<CalendarArgs>("calendar", run)
      .section_("activity", 2)
      .about_("查看用户活跃日历")
      .after_help_(
          sections(
              {{"<日期>", {"commit_count", "issues_count", "pr_count", "score", "valid_cr_count", "valid_pr_count"}}}) +
          "\n\n顶层 key 为日期字符串（如 20260101）。")
      .arg(&CalendarArgs::username, pos("username", "USERNAME", kOptionalUser))
      .arg(&CalendarArgs::year, opt("year", "YYYY", "查询年份（默认当前年）"));
}

}  // namespace quarn::cli::user
