#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

Command define_issue() {
  // Keeps every word after the group word until the group's commands exist.
  return Command("issue")
      .about_("管理 Issue")
      .arg(Arg::positional("words").value_name_("ARGS").hidden_().trailing_());
}

}  // namespace quarn::cli
