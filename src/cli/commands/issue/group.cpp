// issue: the issues of a repository.
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {
namespace issue {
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

Command define_issue() {
  return top_level_command("issue")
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
