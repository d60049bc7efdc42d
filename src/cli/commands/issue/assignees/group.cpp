// issue assignees: who handles an issue.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::issue {
namespace assignees {
// Gathers the five assignee subcommands under one parent command. Each factory is declared here
// and defined in its own source file, so a new subcommand needs both a declaration and a sub call
// below.
Command list_command();
Command add_command();
Command remove_command();
Command set_command();
Command check_command();
}  // namespace assignees

Command assignees_group() {
  return Command("assignees")
      .section_("collab", 4)
      .about_("管理 Issue 处理人")
      .sub(assignees::list_command())
      .sub(assignees::add_command())
      .sub(assignees::remove_command())
      .sub(assignees::set_command())
      .sub(assignees::check_command())
      .as_group();
}

}  // namespace quarn::cli::issue
