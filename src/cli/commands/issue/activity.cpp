// quarnctl issue activity
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// Lists the timeline events of one issue as JSON or as a four-column table. The parsed arguments
// reach run, which requests a single page of events and then turns each one into a row. The two
// cell helpers reduce an event's dates and its type-dependent payload to short text, with "-"
// standing for a missing value.
struct ActivityArgs {
  std::string number;
  std::int64_t limit = 30;
};

std::string time_cell(const api::IssueActivity& e) {
  // The order sets the preference: submitted_at wins, and created_at is used when it is absent or
  // a zero date. If neither is usable the cell is "-".
  for (const auto* t : {&e.submitted_at, &e.created_at})
    if (*t && !shared::is_zero_date(**t)) return shared::format_relative_time(*t);
  return "-";
}

std::string detail_cell(const api::IssueActivity& e) {
  if (!e.payload || e.payload->is_null()) return "-";
  const json::Value& p = *e.payload;
  // An empty object or array carries no detail, so it gets the same dash as a null payload.
  if ((p.is_object() && p.as_object().size() == 0) || (p.is_array() && p.as_array().empty())) return "-";
  // An event without a type matches none of the branches below and reaches the generic summary.
  const std::string type = e.type.value_or("");
  if (type == "commented") {
    if (auto body = shared::json_str_member(p, "body")) return shared::one_line_summary(*body, 100);
  } else if (type == "closed") {
    if (auto reason = shared::json_str_member(p, "close_reason")) return "reason: " + *reason;
  } else if (type == "assign") {
    // Adding u1 and u2 while removing u3 gives "+ u1, u2  - u3"; a side with no names is left out
    // together with its sign.
    std::vector<std::string> parts;
    if (auto add = shared::json_usernames(p, "add_assignee"); !add.empty())
      parts.push_back(fmt::format("+ {}", fmt::join(add, ", ")));
    if (auto rm = shared::json_usernames(p, "remove_assignee"); !rm.empty())
      parts.push_back(fmt::format("- {}", fmt::join(rm, ", ")));
    if (!parts.empty()) return fmt::format("{}", fmt::join(parts, "  "));
  }
  // Known types also land here when their expected member is missing, so the payload is still
  // summarised.
  return shared::json_one_line_summary(p);
}

void run(Context& ctx, const ActivityArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_issue_number(a.number);
  // Only page 1 is requested, so a limit above kPageSize is cut to one page and smaller limits
  // become the page size.
  const auto events = api::list_issue_activities(
      c, repo, n, api::PageQuery{.page = 1, .page_size = std::min<std::int64_t>(a.limit, api::kPageSize)});
  if (events.empty()) {
    ctx.err().print(fmt::format("Issue #{} 没有 timeline 活动\n", a.number));
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, events);
    return;
  }
  ctx.err().print(fmt::format("\nShowing {} activities on Issue #{} in {}\n\n", events.size(), a.number, repo));
  tui::Table t({tui::table_column("TIME", 14), tui::table_column("ACTOR", 18), tui::table_column("TYPE", 20),
                tui::table_column_flex("DETAIL", 30)});
  for (const auto& e : events)
    tui::table_add_row(t, {time_cell(e), e.actor && e.actor->username ? *e.actor->username : std::string("-"),
                           e.type.value_or("-"), detail_cell(e)});
  print_table(ctx, t);
}

}  // namespace

Command activity_command() {
  return Cmd<ActivityArgs>("activity", run)
      .section_("collab", 3)
      .about_("查看 Issue 的 timeline 活动")
      .after_help_(fields_of<api::IssueActivity>())
      .arg(&ActivityArgs::number, number_pos())
      .arg(&ActivityArgs::limit,
           u32_opt("limit", "LIMIT", "最大数量（默认 30，上限 100）", DefaultConst::U32_30).short_('L'));
}

}  // namespace quarn::cli::issue
