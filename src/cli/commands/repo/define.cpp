#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

Command define_repo() {
  // Keeps every word after the group word until the group's commands exist.
  return Command("repo")
      .about_("管理仓库")
      .arg(Arg::positional("words").value_name_("ARGS").hidden_().trailing_());
}

}  // namespace quarn::cli
