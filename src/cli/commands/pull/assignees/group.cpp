// pr assignees: who handles a pull request.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::pull {
namespace assignees {
Command list_command();
Command add_command();
Command remove_command();
Command check_command();
}  // namespace assignees

Command assignees_group() {
  return Command("assignees")
      .section_("inspect", 5)
      .about_("管理 PR 处理人")
      .sub(assignees::list_command())
      .sub(assignees::add_command())
      .sub(assignees::remove_command())
      .sub(assignees::check_command())
      .as_group();
}

}  // namespace quarn::cli::pull
