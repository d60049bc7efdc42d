// info: a dashboard of the login, the repository in focus and the program's
// own setup. `info` alone shows the overview; the views are optional
// sub-commands.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace info {
void run_overview(Context& ctx, const NoArgs& a);
Command overview_command();
Command user_command();
Command repo_command();
Command auth_command();
Command config_command();
}  // namespace info

Command define_info() {
  return Cmd<NoArgs>(top_level_command("info"), info::run_overview)
      .sub(info::overview_command())
      .sub(info::user_command())
      .sub(info::repo_command())
      .sub(info::auth_command())
      .sub(info::config_command());
}

}  // namespace quarn::cli
