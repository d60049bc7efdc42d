// quarnctl group show
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct ShowArgs {
  std::string group;
  bool web = false;
};

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show")
      .about_("查看组织详情（alias `view`）")
      .alias("view")
      .after_help_(append_json_fields_help_flat(with_access_role()))
      .arg(&ShowArgs::group, group_pos())
      .arg(&ShowArgs::web, flag("web", "web", "在浏览器中打开").short_('w'));
}

}  // namespace quarn::cli::group
