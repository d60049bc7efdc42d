/*
 * Turns day options into UTC time bounds and record fields into table cell text. Both ends of a
 * range go through the same parser, which splits at the dashes, reads digits and lets the calendar
 * type refuse impossible days. The format functions give "-" for a missing value, while shown()
 * keeps it missing so that a later formatter can still choose the dash.
 */
#include "cli/commands/npc/format.h"

#include <chrono>
#include <string_view>

#include <fmt/format.h>

#include "cli/commands/npc/common.h"
#include "core/context.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::npc {
namespace {

// Digits only, 1 to `max` of them.
std::optional<unsigned> number(std::string_view s, std::size_t max) {
  // The length cap also rules out overflow: with the callers' largest cap of 4, the result is at
  // most 9999.
  if (s.empty() || s.size() > max) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

}  // namespace

std::optional<std::string> parse_day_bound(const std::optional<std::string>& date, bool start) {
  if (!date) return std::nullopt;
  const std::string_view s = *date;
  // "2024-1-5" splits at positions 4 and 6. With fewer than two dashes the parts stay unset and
  // the date is refused; a third dash falls into the day part, where number() rejects it.
  const auto d1 = s.find('-');
  const auto d2 = d1 == std::string_view::npos ? d1 : s.find('-', d1 + 1);
  std::optional<unsigned> y, m, d;
  if (d2 != std::string_view::npos) {
    y = number(s.substr(0, d1), 4);
    m = number(s.substr(d1 + 1, d2 - d1 - 1), 2);
    d = number(s.substr(d2 + 1), 2);
  }
  // The parts are tested before they are dereferenced. 2023-02-29 has valid digits but fails ok().
  const bool ok =
      y && m && d &&
      std::chrono::year_month_day(std::chrono::year(static_cast<int>(*y)), std::chrono::month(*m), std::chrono::day(*d))
          .ok();
  if (!ok) throw Error(fmt::format("日期 `{}` 格式无效，应为 YYYY-MM-DD", s));
  // Padding makes short input uniform: "2024-1-5" as a start becomes "2024-01-05T00:00:00Z".
  return fmt::format("{:04}-{:02}-{:02}{}", *y, *m, *d, start ? "T00:00:00Z" : "T23:59:59Z");
}

std::pair<std::optional<std::string>, std::optional<std::string>> resolve_day_range(const QueryArgs& q) {
  auto since = parse_day_bound(q.since, true);
  auto until = parse_day_bound(q.until, false);
  return {std::move(since), std::move(until)};
}

std::string format_optional_time(const std::optional<std::string>& t) {
  if (!t) return "-";
  // An empty result falls back to the raw text, so the original value stays visible.
  std::string shown = core::format_timestamp(*t);
  return shown.empty() ? *t : shown;
}

std::string format_either_or_dash(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a) return *a;
  if (b) return *b;
  return "-";
}

std::string format_optional_text(const std::optional<std::string>& t) { return t ? *t : "-"; }

std::string format_optional_iid(std::optional<std::int64_t> iid) {
  return iid && *iid > 0 ? fmt::format("#{}", *iid) : "-";
}

std::optional<std::string> shown(const core::Context& ctx, const std::optional<std::string>& text) {
  if (!text) return text;
  return ctx.out().shown_line(*text);
}

std::string format_short_sha(const std::optional<std::string>& sha) {
  if (!sha) return "-";
  // Seven characters, not bytes: a cut never splits a character.
  std::size_t chars = 0, i = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted. The loop stops at the start of the eighth
  // character; shorter text is returned whole.
  for (; i < sha->size(); ++i) {
    if ((static_cast<unsigned char>((*sha)[i]) & 0xC0) != 0x80 && chars++ == 7) break;
  }
  return sha->substr(0, i);
}

std::string format_action_status(std::optional<std::int64_t> status) {
  if (!status) return "-";
  switch (*status) {
    case 0: return "dispatched";
    case 1: return "ignored";
    case 2: return "failed";
    default: return std::to_string(*status);
  }
}

}  // namespace quarn::cli::npc
