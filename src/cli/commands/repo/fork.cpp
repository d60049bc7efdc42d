// quarnctl repo fork
#include <cstdint>
#include <optional>
#include <string>

#include <algorithm>
#include <vector>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Shows the forks of one repository, as JSON or as a table. fork_command binds the command line to
// ForkArgs, and run turns that into a single query whose result goes to print_json or, after the
// check for an empty listing, into table rows. The empty note and the count line are written to
// ctx.err(), apart from the listing itself.
struct ForkArgs {
  std::optional<std::string> repo;
  std::int64_t limit = 30;
};

void run(Context& ctx, const ForkArgs& a) {
  // A repository given as argument wins, and ctx.repo() is called only without one.
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  api::ListForksQuery q;
  // Only page 1 is requested, with at most kPageSize entries: a limit of 30 is sent as it is, a
  // larger one than kPageSize is cut to it.
  q.start_from_root = true, q.page = 1, q.page_size = std::min<std::int64_t>(a.limit, api::kPageSize);
  auto forks = api::list_forks(ctx.client(), repo, q);
  // JSON mode always prints the record, so an empty listing is still JSON.
  if (ctx.json()) {
    core::print_json(ctx, forks);
    return;
  }
  if (!forks.forks || forks.forks->empty()) {
    ctx.err().print("没有找到 Fork\n");
    return;
  }
  // This is the platform's fork_tree_count, not the number of rows below, so the two can differ;
  // an absent count shows as 0.
  ctx.err().print("共 {} 个 Fork\n", forks.fork_tree_count.value_or(0));
  tui::Table table({tui::table_column("仓库路径", 35), tui::table_column("用户", 15), tui::table_column("Fork 数", 8),
                    tui::table_column("创建时间", 12)});
  for (const auto& f : *forks.forks) {
    std::string created = "-";
    // Keeps the date part: "2024-05-01T08:00:00Z" becomes "2024-05-01", a text of ten bytes or
    // fewer is shown whole, and an absent time stays "-".
    if (f.created_at) created = f.created_at->size() > 10 ? f.created_at->substr(0, 10) : *f.created_at;
    tui::table_add_row(table, {f.path.value_or(""), f.username.value_or(""),
                               f.fork_count ? std::to_string(*f.fork_count) : "", created});
  }
  print_table(ctx, table);
}

}  // namespace

Command fork_command() {
  return Cmd<ForkArgs>("fork", run)
      .section_("branch_tag", 3)
      .about_("查看 Fork 列表")
      .after_help_(sections(
          {{"顶层", {"fork_tree_count", "forks"}},
           {"forks[]",
            {"created_at", "fork_count", "freeze", "nickname", "path", "user_freeze", "user_lock", "username"}}}))
      .arg(&ForkArgs::repo, repo_pos())
      .arg(&ForkArgs::limit, u32_opt("limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L'));
}

}  // namespace quarn::cli::repo
