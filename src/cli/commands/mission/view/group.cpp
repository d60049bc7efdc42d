// mission view: the views of a mission and their configuration.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::mission {
namespace view {
Command list_command();
Command add_command();
Command sort_command();
Command config_group();
}  // namespace view

Command view_group() {
  return group_command("view", "管理视图")
      .sub(view::list_command())
      .sub(view::add_command())
      .sub(view::sort_command())
      .sub(view::config_group());
}

}  // namespace quarn::cli::mission
