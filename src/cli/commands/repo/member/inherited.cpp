// quarnctl repo member inherited
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

// Lists the members a repository inherits, grouped by where they come from. run makes one request
// for a single page, prints the groups unchanged in JSON mode and otherwise flattens them into one
// table, so the output differs in shape between the two modes.
struct InheritedArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const InheritedArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ListInheritMembersQuery q;
  q.search = a.search;
  q.role = a.role;
  q.page = a.page;
  // One page of this size is fetched, and the next one needs a higher --page.
  q.page_size = a.limit;
  auto groups = api::list_inherit_members(client, repo, q);
  // Comes before the empty check, so an empty answer is still JSON and the note appears only in
  // table mode.
  if (ctx.json()) {
    core::print_json(ctx, groups);
    return;
  }
  if (groups.empty()) {
    ctx.err().print("没有找到继承成员\n");
    return;
  }
  // One row per inherited user; entries without users add none.
  tui::Table table({tui::table_column("INHERIT FROM", 24), tui::table_column("USERNAME", 18),
                    tui::table_column("NICKNAME", 16), tui::table_column("ROLE", 12)});
  for (const auto& g : groups) {
    // users is optional and the loop below dereferences it, so this check has to come first.
    if (!g.users) continue;
    // The inherit path is repeated on each row: two groups with 3 and 2 users give five rows.
    for (const auto& u : *g.users)
      tui::table_add_row(
          table, {text_or(g.inherit_path), text_or(u.username), text_or(u.nickname), role_cell(u.access_level)});
  }
  print_table(ctx, table);
}

}  // namespace

Command inherited_command() {
  return Cmd<InheritedArgs>("inherited", run)
      .about_("列出仓库继承成员（来自父组织）")
      .after_help_(fields({"inherit_path", "total", "users"}))
      .arg(&InheritedArgs::role, opt("role", "ROLE", "按角色过滤").short_('r'))
      .arg(&InheritedArgs::search, opt("search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&InheritedArgs::limit, i64_opt("limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
      .arg(&InheritedArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::member
