// issue: the issues of a repository.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace issue {
// Assembles the `issue` command from its subcommands. The builders are declared here and defined
// in the files of the single commands, so each definition must stay in this namespace, outside the
// anonymous one, or linking fails.
Command list_command();
Command create_command();
Command view_command();
Command edit_command();
Command close_command();
Command reopen_command();
Command status_command();
Command mine_command();
Command comment_command();
Command exist_command();
Command download_command();
Command activity_command();
Command properties_group();
Command assignees_group();
}  // namespace issue

// The section keys must match those the subcommands pass to `section_`: `list` uses "core", `mine`
// "collab" and `download` "tool". A new subcommand needs a declaration above as well as a `sub`
// line here, since a declaration alone does not make it reachable.
Command define_issue() {
  return top_level_command("issue")
      .help_section_("core", "常用命令")
      .help_section_("collab", "协作")
      .help_section_("tool", "工具")
      .example_("quarnctl issue list")
      .example_("quarnctl issue list -s closed -l bug")
      .example_("quarnctl issue create -t '修复登录异常'")
      .example_("quarnctl issue view 42")
      .example_("quarnctl issue close 1,2,3 -c '批量关闭'")
      .example_("quarnctl issue edit 42 -t '新标题' --add-label enhancement")
      .sub(issue::list_command())
      .sub(issue::create_command())
      .sub(issue::view_command())
      .sub(issue::edit_command())
      .sub(issue::close_command())
      .sub(issue::reopen_command())
      .sub(issue::status_command())
      .sub(issue::mine_command())
      .sub(issue::comment_command())
      .sub(issue::exist_command())
      .sub(issue::download_command())
      .sub(issue::activity_command())
      .sub(issue::properties_group())
      .sub(issue::assignees_group())
      .as_group();
}

}  // namespace quarn::cli
