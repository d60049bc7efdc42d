// workspace: the signed-in user's cloud workspaces.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace workspace {
// Declared here and not in a header: each is defined in its own file of this folder, so a renamed
// one shows up only when the program is linked.
Command list_command();
Command view_command();
Command start_command();
Command stop_command();
Command delete_command();
Command clean_command();
}  // namespace workspace

Command define_workspace() {
  return top_level_command("workspace")
      .sub(workspace::list_command())
      .sub(workspace::view_command())
      .sub(workspace::start_command())
      .sub(workspace::stop_command())
      .sub(workspace::delete_command())
      .sub(workspace::clean_command())
      .as_group();
}

}  // namespace quarn::cli
