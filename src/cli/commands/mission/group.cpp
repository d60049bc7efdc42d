// mission: an organisation's missions, their members and views.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace mission {
// Assembles the mission command tree from factories defined in other source files. They are
// declared here by hand, so a changed name, namespace or parameter list on either side shows up as
// a link error.
Command list_command();
Command create_command();
Command delete_command();
Command fields_command();
Command resources_command();
Command member_group();
Command view_group();
}  // namespace mission

Command define_mission() {
  return top_level_command("mission")
      .sub(mission::list_command())
      .sub(mission::create_command())
      .sub(mission::delete_command())
      .sub(mission::fields_command())
      .sub(mission::resources_command())
      .sub(mission::member_group())
      .sub(mission::view_group())
      .as_group();
}

}  // namespace quarn::cli
