// quarnctl repo branch list
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

// Lists one page of a repository's branches. The arguments become a query, list_branches fetches
// the page, and print_list gets the result with its columns, row builder and empty note. Later
// pages are not followed; the user asks for them with --page.
struct ListArgs {
  // The same default is given to --limit through DefaultConst::I64_100 and in its help text, so
  // change the three together.
  std::int64_t limit = 100;
  std::int64_t page = 1;
  std::optional<std::string> query;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // One page, as asked: the platform decides what a page size above 100 means.
  api::ListBranchesQuery q;
  q.page = a.page;
  q.page_size = a.limit;
  q.query = a.query;
  auto branches = api::list_branches(client, repo, q);
  print_list<api::Branch>(
      ctx, branches,
      {.columns = {tui::table_column("NAME", 30), tui::table_column("LOCKED", 6), tui::table_column("PROTECTED", 9)},
       .row =
           [](const api::Branch& b) {
             // Cells follow the column order above. An absent flag counts as false and leaves its
             // cell blank.
             return std::vector<std::string>{b.name.value_or(""), b.locked.value_or(false) ? "🔒" : "",
                                             b.protected_.value_or(false) ? "✓" : ""};
           },
       .empty_note = "没有找到分支\n"});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出分支")
      .alias("ls")
      .after_help_(fields_of<api::Branch>())
      .arg(&ListArgs::limit,
           i64_opt("limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt())
      .arg(&ListArgs::query, opt("query", "KEYWORD", "按分支名关键字过滤").short_('q'));
}

}  // namespace quarn::cli::repo::branch
