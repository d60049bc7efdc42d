// quarnctl group member inherited
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

// Lists the members a group inherits, one page per call. The response is nested, entries by source
// path with users inside, and run flattens it into one table row per user. The options that fill
// InheritedArgs come from with_list_options, and the role and search filters go into the query
// rather than being applied here.
struct InheritedArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const InheritedArgs& a) {
  auto entries = api::list_group_inherit_members(
      ctx.client(), a.group,
      api::InheritMembersQuery{.search = a.search, .role = a.role, .page = a.page, .page_size = a.limit});
  // Checked before the empty case, so JSON mode prints a result for an empty list too.
  if (ctx.json()) return core::print_json(ctx, entries);
  if (entries.empty()) return ctx.err().print("没有找到继承成员\n");
  tui::Table table({tui::table_column("INHERIT FROM", 24), tui::table_column("USERNAME", 18),
                    tui::table_column("NICKNAME", 16), tui::table_column("ROLE", 12)});
  for (const auto& e : entries) {
    // An entry may come without a user list; it must be skipped before the dereference below.
    if (!e.users) continue;
    // The path repeats on each row: an entry with three users gives three rows with the same first
    // cell.
    for (const auto& u : *e.users)
      tui::table_add_row(table, {e.inherit_path.value_or(""), u.username.value_or(""), u.nickname.value_or(""),
                                 role_cell(u.access_level)});
  }
  print_table(ctx, table);
}

}  // namespace

Command inherited_command() {
  return with_list_options(Cmd<InheritedArgs>("inherited", run)
                               .about_("列出组织继承成员（来自父组织）")
                               .after_help_(fields({"inherit_path", "total", "users"})));
}

}  // namespace quarn::cli::group::member
