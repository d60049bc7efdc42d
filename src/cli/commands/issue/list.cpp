// quarnctl issue list
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/client/pagination.h"
#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/time.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// Lists a repository's issues as a table or as JSON. Most filters go to the server in the query,
// while closed-after and stale-days are applied here. The page walk collects issues up to the
// limit and drops those closed too early as it goes; the stale filter then runs on what was
// collected. Messages and the heading go to the error stream, which keeps the standard output for
// the data.
struct ListArgs {
  std::optional<std::string> state;
  std::optional<std::string> keyword;
  std::optional<std::string> priority;
  std::optional<std::string> labels;
  std::optional<std::string> author;
  std::optional<std::string> assignee;
  std::optional<std::string> closed_after;
  std::optional<std::string> closed_before;
  std::optional<std::string> updated_after;
  std::optional<std::string> updated_before;
  std::optional<std::string> sort;
  std::int64_t limit = 30;
  // 0 turns the stale filter off.
  std::uint32_t stale_days = 0;
  bool wide = false;
};

// Midnight UTC of a YYYY-MM-DD date, as seconds since the epoch.
std::int64_t day_start(const std::string& text) {
  // Fixes the length and the hyphens, so `2024-1-5` or a full timestamp is refused before the time
  // is appended. Whether the remaining characters form a real date is left to the parser.
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
  auto t = shaped ? util::parse_rfc3339(text + "T00:00:00Z") : std::nullopt;
  if (!t) throw Error(fmt::format("日期 `{}` 格式无效，应为 YYYY-MM-DD", text));
  return t->unix_seconds();
}

// Whole days since the time; none when absent or not RFC 3339.
std::optional<std::int64_t> days_since(const std::optional<std::string>& time, util::UnixTime now) {
  if (!time) return std::nullopt;
  auto t = util::parse_rfc3339(*time);
  if (!t) return std::nullopt;
  // Integer division cuts toward zero: 90000 seconds give 1 day and 86399 give 0. A time less than
  // a day in the future also gives 0, one further ahead a negative count.
  return util::seconds_between(*t, now) / 86400;
}

void run(Context& ctx, const ListArgs& a) {
  std::string state = a.state.value_or("open");
  if (a.closed_after || a.closed_before) {
    // Compares the option itself, so this fires only for an explicit `open`; an unset state
    // differs from any text and is switched to closed below.
    if (a.state == "open") throw Error("--closed-after/--closed-before 与 open 状态组合没有意义；请改用 -s closed");
    if (!a.state) {
      ctx.err().print("检测到关闭时间过滤条件，自动使用 closed 状态\n");
      state = "closed";
    }
  }
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  std::optional<std::int64_t> closed_from;
  // Parsed before the first request, so a bad date costs no network call.
  if (a.closed_after) closed_from = day_start(*a.closed_after);

  // The closed-after filter runs here, so it asks for full pages. A page seen
  // before ends the walk either way: the limit may be billions, and items the
  // filter drops never reach it.
  const std::int64_t size = closed_from ? api::kPageSize : std::min<std::int64_t>(a.limit, api::kPageSize);
  api::ListIssuesQuery q{.page_size = size,
                         .state = state,
                         .keyword = a.keyword,
                         .priority = a.priority,
                         .labels = a.labels,
                         .authors = a.author,
                         .assignees = a.assignee,
                         .updated_time_begin = a.updated_after,
                         .updated_time_end = a.updated_before,
                         .close_time_end = a.closed_before,
                         .order_by = a.sort};
  std::vector<api::Issue> issues = api::walk_pages(
      {.page_size = size, .limit = a.limit},
      [&](std::int64_t page, std::int64_t) {
        // The one query object is reused, and only its page number changes between requests.
        q.page = page;
        return api::list_issues(c, repo, q);
      },
      [&](const api::Issue& is) {
        if (!closed_from) return true;
        // An issue without a readable closing time is dropped while the filter is active.
        auto t = is.closed_at ? util::parse_rfc3339(*is.closed_at) : std::nullopt;
        // The bound is inclusive: an issue closed exactly at midnight UTC of the given day is
        // kept.
        return t && t->unix_seconds() >= *closed_from;
      });
  const auto now = util::unix_now();
  // Runs after the walk has applied the limit, so the result can be shorter than the limit even if
  // further stale issues exist.
  if (a.stale_days > 0) {
    std::erase_if(issues, [&](const api::Issue& is) {
      auto d = days_since(is.last_acted_at, now);
      // With no readable activity time the age is unknown, and the issue is removed.
      if (!d) return true;
      // A day count beyond the unsigned 32-bit range (a time in the future)
      // counts as the largest one.
      const std::uint64_t days = *d < 0 ? UINT32_MAX : static_cast<std::uint64_t>(*d);
      // Strictly more days are needed: with `-d 7`, an issue idle for 7 whole days is removed and
      // one idle for 8 is kept.
      return days <= a.stale_days;
    });
  }
  // Tested ahead of the JSON branch, so an empty result gives just this message in either format.
  if (issues.empty()) {
    ctx.err().print("没有找到符合条件的 Issue\n");
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, issues);
    return;
  }
  ctx.err().print(fmt::format("\nShowing {} {} issues in {}\n\n", issues.size(), state, repo));
  // Columns and row cells are matched by position. The two `wide` blocks here must add their
  // columns at the same places where the row code below adds its cells.
  std::vector<tui::Column> cols{tui::table_column("ID", 7), tui::table_column_flex("TITLE", 20),
                                tui::table_column_flex("LABELS", 6)};
  if (a.wide) {
    cols.push_back(tui::table_column("PRIORITY", 8));
    cols.push_back(tui::table_column("AUTHOR", 12));
  }
  cols.push_back(tui::table_column("UPDATED", 14));
  if (a.wide) {
    cols.push_back(tui::table_column("CLOSED", 14));
    cols.push_back(tui::table_column("STALE", 5));
  }
  tui::Table table(std::move(cols));
  for (const auto& is : issues) {
    std::vector<std::string> row{is.number && !is.number->empty() ? "#" + *is.number : std::string("-"),
                                 is.title.value_or(""), shared::labels_cell(is.labels)};
    if (a.wide) {
      row.push_back(is.priority && !is.priority->empty() ? *is.priority : std::string("-"));
      row.push_back(is.author && is.author->username ? *is.author->username : std::string("-"));
    }
    row.push_back(shared::format_relative_time(is.last_acted_at));
    if (a.wide) {
      // The closing time is shown only for a closed issue; in any other state the cell is a dash.
      row.push_back(is.state == "closed" ? shared::format_relative_time(is.closed_at) : std::string("-"));
      const auto d = days_since(is.last_acted_at, now);
      // Absent, unreadable and future times show as 0 here, although the filter above removes the
      // first two and treats a time a day or more ahead as very old.
      row.push_back(std::to_string(d && *d > 0 ? *d : 0));
    }
    tui::table_add_row(table, std::move(row));
  }
  print_table(ctx, table);
}

}  // namespace

// The limit and the day count are read as unsigned 32-bit options, so neither can be negative when
// `run` sees it. The assignee option accepts a leading hyphen because a lone `-` is a value there,
// meaning unassigned.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出仓库的 Issue")
      .after_help_(fields_of<api::Issue>())
      .arg(&ListArgs::state,
           opt("state", "STATE", "状态过滤（open/closed），默认 open").short_('s').possible({"open", "closed"}))
      .arg(&ListArgs::keyword, opt("keyword", "KEYWORD", "关键词搜索").short_('k'))
      .arg(&ListArgs::priority, opt("priority", "PRIORITY", "优先级过滤（如 P0,P1）").short_('p'))
      .arg(&ListArgs::labels, opt("labels", "LABELS", "标签过滤（逗号分隔）").short_('l'))
      .arg(&ListArgs::author, opt("author", "AUTHOR", "创建者过滤"))
      .arg(&ListArgs::assignee,
           opt("assignee", "ASSIGNEE", "处理人过滤（- 表示未分配）").short_('a').allow_hyphen_values_())
      .arg(&ListArgs::closed_after,
           opt("closed-after", "DATE", "只列出关闭时间不早于指定日期（YYYY-MM-DD）00:00Z 的 Issue（客户端过滤）"))
      .arg(&ListArgs::closed_before, opt("closed-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前关闭的 Issue"))
      .arg(&ListArgs::updated_after, opt("updated-after", "DATE", "只列出在指定日期（YYYY-MM-DD）之后更新的 Issue"))
      .arg(&ListArgs::updated_before, opt("updated-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前更新的 Issue"))
      .arg(&ListArgs::sort, opt("sort", "SORT", "排序字段（created_at/-created_at/-updated_at/-last_acted_at）")
                                .possible({"created_at", "-created_at", "-updated_at", "-last_acted_at"}))
      .arg(&ListArgs::limit, u32_opt("limit", "LIMIT", "最大数量", DefaultConst::U32_30).short_('L'))
      .arg(&ListArgs::stale_days,
           u32_opt("stale-days", "STALE_DAYS", "过滤 N 天内没有活动的 Issue（0 表示不过滤）", DefaultConst::U32_0)
               .short_('d'))
      .arg(&ListArgs::wide,
           flag("wide", "显示更详细的列（PRIORITY / AUTHOR / CLOSED / STALE）；默认仅显示 ID/TITLE/LABELS/UPDATED")
               .short_('w'));
}

}  // namespace quarn::cli::issue
