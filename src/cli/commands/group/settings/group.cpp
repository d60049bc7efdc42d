// group settings: an organisation's configuration.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::group {
namespace settings {
Command show_command();
Command update_command();
}  // namespace settings

Command settings_group() {
  return Command("settings")
      .section_("manage", 5)
      .about_("管理组织配置")
      .sub(settings::show_command())
      .sub(settings::update_command())
      .as_group();
}

}  // namespace quarn::cli::group
