// badge: the status badges of a repository.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace badge {
Command get_command();
Command list_command();
Command upload_command();
}  // namespace badge

Command define_badge() {
  return top_level_command("badge")
      .sub(badge::get_command())
      .sub(badge::list_command())
      .sub(badge::upload_command())
      .as_group();
}

}  // namespace quarn::cli
