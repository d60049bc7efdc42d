// quarnctl repo contributors trend
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/repo_parts.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::contributors {
namespace {

using namespace defs;

// The limit of 30 here and the default of --limit in trend_command describe the same value, so
// change them together.
struct TrendArgs {
  std::optional<std::string> repo;
  std::int64_t limit = 30;
  bool exclude_external = false;
};

// Fetches one trend record, then prints it raw as JSON or folds the weekly numbers of each
// contributor into one table row.
void run(Context& ctx, const TrendArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  api::ContributorTrendQuery q;
  q.limit = a.limit;
  q.exclude_external_users = a.exclude_external;
  auto trend = api::get_contributor_trend(ctx.client(), repo, q);
  // JSON mode prints the record even without contributors: always valid JSON.
  if (ctx.json()) {
    core::print_json(ctx, trend);
    return;
  }
  // The list may be absent or present but empty; testing for absence first keeps the dereference
  // valid.
  if (!trend.users_data || trend.users_data->empty()) {
    ctx.err().print("没有贡献者数据\n");
    return;
  }
  // The headline count comes from user_total, not from the number of rows, so the two can differ.
  // An absent total prints as 0.
  ctx.err().print("共 {} 位贡献者\n", trend.user_total.value_or(0));
  tui::Table table({tui::table_column("用户", 20), tui::table_column("提交数", 8), tui::table_column("新增行", 10),
                    tui::table_column("删除行", 10)});
  for (const auto& u : *trend.users_data) {
    // Sums restart for each contributor. Weeks with a=5, d=2 and a=3 with d absent give +8 and -2;
    // a contributor without weeks shows +0 and -0.
    std::int64_t added = 0, deleted = 0;
    if (u.weeks)
      for (const auto& w : *u.weeks) {
        added += w.a.value_or(0);
        deleted += w.d.value_or(0);
      }
    // A row without an author keeps its numbers and gets an empty name cell.
    tui::table_add_row(table, {u.author ? text_or(u.author->user_name) : std::string(), num_or_0(u.commit_count),
                               "+" + std::to_string(added), "-" + std::to_string(deleted)});
  }
  print_table(ctx, table);
}

}  // namespace

Command trend_command() {
  return Cmd<TrendArgs>("trend", run)
      .about_("贡献者提交趋势（按周聚合，含新增/删除行数）")
      .after_help_(
          sections({{"顶层", {"meta", "repo_data", "user_total", "users_data", "week_total", "with_line_counts"}},
                    {"meta", {"gen_branch", "gen_hash", "updated_at"}},
                    {"repo_data[]", {"a", "c", "d", "w"}},
                    {"users_data[]", {"author", "commit_count", "weeks"}}}))
      .arg(&TrendArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&TrendArgs::limit, u32_opt("limit", "LIMIT", "贡献者数量上限", DefaultConst::U32_30).short_('L'))
      .arg(&TrendArgs::exclude_external, flag("exclude-external", "排除外部用户"));
}

}  // namespace quarn::cli::repo::contributors
