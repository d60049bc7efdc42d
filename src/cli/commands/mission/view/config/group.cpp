// mission view config: one view's configuration.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::mission::view {
namespace config {
Command show_command();
Command set_command();
}  // namespace config

Command config_group() {
  return group_command("config", "管理视图配置").sub(config::show_command()).sub(config::set_command());
}

}  // namespace quarn::cli::mission::view
