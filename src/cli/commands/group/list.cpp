// quarnctl group list
#include <optional>
#include <string>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// An absent group selects the user's own groups, and a given one selects its sub-groups.
struct ListArgs {
  std::optional<std::string> group;
  std::optional<std::string> search;
  std::optional<std::string> role;
};

// Each branch makes one request, for page 1 with a page size of 100, and fetches no further page.
// --search goes into both queries, --role only into the one for the user's own groups.
void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  if (a.group) {
    auto groups = api::list_sub_groups(client, *a.group,
                                       api::ListSubGroupsQuery{.search = a.search, .page = 1, .page_size = 100});
    // The empty note comes first: JSON mode prints no JSON for an empty list.
    if (groups.empty()) return ctx.err().print("没有找到组织\n");
    if (ctx.json()) return core::print_json(ctx, groups);
    // The two branches hold different record types, and the overload of print_group_table follows
    // from the type of groups.
    return print_group_table(ctx, groups);
  }
  auto groups = api::list_my_groups(
      client, api::ListMyGroupsQuery{.page = 1, .page_size = 100, .search = a.search, .role = a.role});
  if (groups.empty()) return ctx.err().print("没有找到组织\n");
  if (ctx.json()) return core::print_json(ctx, groups);
  print_group_table(ctx, groups);
}

}  // namespace

// The two help sections match the two branches of run: plain group records with --group, records
// led by access_role without it.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出我的组织")
      .after_help_(append_json_fields_help(
          {JsonFieldSection{"子组织[]", group_record_fields()}, JsonFieldSection{"顶层组织[]", with_access_role()}}))
      .arg(&ListArgs::group, opt("group", "GROUP", "指定父组织路径（查看子组织）").short_('g'))
      .arg(&ListArgs::search, opt("search", "SEARCH", "关键字过滤").short_('s'))
      .arg(&ListArgs::role, opt("role", "ROLE", "按角色过滤（Guest/Reporter/Developer/Master/Owner）").short_('r'));
}

}  // namespace quarn::cli::group
