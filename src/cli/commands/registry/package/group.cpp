// registry package: the packages of a registry.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::registry {
namespace package {
Command list_command();
Command detail_command();
Command edit_command();
Command delete_command();
}  // namespace package

Command package_group() {
  return Command("package")
      .about_("制品管理")
      .sub(package::list_command())
      .sub(package::detail_command())
      .sub(package::edit_command())
      .sub(package::delete_command())
      .as_group();
}

}  // namespace quarn::cli::registry
