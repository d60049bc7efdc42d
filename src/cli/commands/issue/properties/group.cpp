// issue properties: the custom property values of an issue.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::issue {
namespace properties {
Command get_command();
Command set_command();
Command list_command();
}  // namespace properties

Command properties_group() {
  return Command("properties")
      .section_("tool", 3)
      .about_("管理 Issue 自定义属性")
      .sub(properties::get_command())
      .sub(properties::set_command())
      .sub(properties::list_command())
      .as_group();
}

}  // namespace quarn::cli::issue
