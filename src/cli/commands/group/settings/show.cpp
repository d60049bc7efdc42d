// quarnctl group settings show
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::settings {
namespace {

using namespace defs;

struct ShowArgs {
  std::string group;
};

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show")
      .about_("查看组织配置")
      .after_help_(fields({"can_show_members", "can_show_sub_groups", "can_show_watermark", "email_verification",
                           "group_protection", "hide_members", "hide_sub_groups", "npc_price_limit",
                           "root_email_verification", "root_group_protection", "root_npc_price_limit", "root_values",
                           "show_private_repo_watermark", "values"}))
      .arg(&ShowArgs::group, group_pos());
}

}  // namespace quarn::cli::group::settings
