// quarnctl group sub-groups
#include <optional>
#include <string>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Lists the sub-groups of a parent group, with an optional keyword that the query carries. run
// makes one request, then picks between the empty note, JSON and the group table, in that order.
struct SubGroupsArgs {
  std::string group;
  std::optional<std::string> search;
};

void run(Context& ctx, const SubGroupsArgs& a) {
  // Page and size are fixed, so one call shows at most the first 100 entries the query yields; a
  // keyword narrows what is counted.
  auto groups = api::list_sub_groups(ctx.client(), a.group,
                                     api::ListSubGroupsQuery{.search = a.search, .page = 1, .page_size = 100});
  // The empty note comes first: JSON mode prints no JSON for an empty list.
  if (groups.empty()) return ctx.err().print("没有找到子组织\n");
  if (ctx.json()) return core::print_json(ctx, groups);
  print_group_table(ctx, groups);
}

}  // namespace

Command sub_groups_command() {
  return Cmd<SubGroupsArgs>("sub-groups", run)
      .section_("manage", 4)
      .about_("列出子组织")
      .after_help_(append_json_fields_help_flat(group_record_fields()))
      .arg(&SubGroupsArgs::group, group_pos("父组织路径"))
      .arg(&SubGroupsArgs::search, opt("search", "SEARCH", "关键字过滤").short_('s'));
}

}  // namespace quarn::cli::group
