// group: organisations, their settings, members and resources.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace group {
// These functions are declared here rather than in a header. Each definition must keep this exact
// name and signature in quarn::cli::group, outside any anonymous namespace, or the program fails
// to link.
Command list_command();
Command show_command();
Command create_command();
Command update_command();
Command delete_command();
Command transfer_command();
Command sub_groups_command();
Command settings_group();
Command quota_command();
Command volume_command();
Command member_group();
Command collaborator_group();
Command logo_command();
}  // namespace group

// The ids "core", "manage" and "access" are what the commands name in their section_ calls, so
// renaming one here means changing those calls as well. A new command needs both a declaration
// above and a sub() line here.
Command define_group() {
  return top_level_command("group")
      .help_section_("core", "常用命令")
      .help_section_("manage", "组织管理")
      .help_section_("access", "成员与资源")
      .example_("quarnctl group list")
      .example_("quarnctl group show halm")
      .example_("quarnctl group volume halm")
      .example_("quarnctl group member list halm")
      .sub(group::list_command())
      .sub(group::show_command())
      .sub(group::create_command())
      .sub(group::update_command())
      .sub(group::delete_command())
      .sub(group::transfer_command())
      .sub(group::sub_groups_command())
      .sub(group::settings_group())
      .sub(group::quota_command())
      .sub(group::volume_command())
      .sub(group::member_group())
      .sub(group::collaborator_group())
      .sub(group::logo_command())
      .as_group();
}

}  // namespace quarn::cli
