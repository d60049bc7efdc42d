// config: the four user-settable keys of the configuration file.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace config {
Command list_command();
Command get_command();
Command set_command();
Command unset_command();
}  // namespace config

Command define_config() {
  return top_level_command("config")
      .sub(config::list_command())
      .sub(config::get_command())
      .sub(config::set_command())
      .sub(config::unset_command())
      .as_group();
}

}  // namespace quarn::cli
