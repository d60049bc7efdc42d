// quarnctl group sub-groups
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct SubGroupsArgs {
  std::string group;
  std::optional<std::string> search;
};

}  // namespace

Command sub_groups_command() {
  return Cmd<SubGroupsArgs>("sub-groups")
      .about_("列出子组织")
      .after_help_(append_json_fields_help_flat(group_record_fields()))
      .arg(&SubGroupsArgs::group, group_pos("父组织路径"))
      .arg(&SubGroupsArgs::search, opt("search", "search", "SEARCH", "关键字过滤").short_('s'));
}

}  // namespace quarn::cli::group
