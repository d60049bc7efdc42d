// skill: AI agent skills installed from platform repositories.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace skill {
Command install_command();
Command list_command();
Command update_command();
Command remove_command();
Command preview_command();
Command init_command();
}  // namespace skill

Command define_skill() {
  return top_level_command("skill")
      .sub(skill::install_command())
      .sub(skill::list_command())
      .sub(skill::update_command())
      .sub(skill::remove_command())
      .sub(skill::preview_command())
      .sub(skill::init_command())
      .as_group();
}

}  // namespace quarn::cli
