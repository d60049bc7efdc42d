// group member: an organisation's direct and inherited members.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::group {
namespace member {
// Gathers the member commands under one parent command. Each function is defined in its own source
// file, so a changed name or signature must be matched here or the program will not link.
Command list_command();
Command inherited_command();
Command add_command();
Command update_command();
Command remove_command();
Command access_command();
}  // namespace member

Command member_group() {
  return Command("member")
      .section_("access", 3)
      .about_("管理组织成员")
      .sub(member::list_command())
      .sub(member::inherited_command())
      .sub(member::add_command())
      .sub(member::update_command())
      .sub(member::remove_command())
      .sub(member::access_command())
      .as_group();
}

}  // namespace quarn::cli::group
