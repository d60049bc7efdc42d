// alias: the configuration's own command names.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace alias {
Command list_command();
Command set_command();
Command delete_command();
Command import_command();
}  // namespace alias

Command define_alias() {
  return top_level_command("alias")
      .sub(alias::list_command())
      .sub(alias::set_command())
      .sub(alias::delete_command())
      .sub(alias::import_command())
      .as_group();
}

}  // namespace quarn::cli
