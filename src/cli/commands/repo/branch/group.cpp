// repo branch: the repository's branches.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace branch {
// Assembles the `branch` group from factories defined in the sibling files of this namespace.
// These declarations take the place of a header, so a renamed factory must be renamed here too or
// linking fails.
Command list_command();
Command view_command();
Command create_command();
Command delete_command();
Command lock_command();
Command unlock_command();
}  // namespace branch

Command branch_group() {
  return Command("branch")
      .section_("branch_tag", 1)
      .about_("管理分支")
      .sub(branch::list_command())
      .sub(branch::view_command())
      .sub(branch::create_command())
      .sub(branch::delete_command())
      .sub(branch::lock_command())
      .sub(branch::unlock_command())
      .as_group();
}

}  // namespace quarn::cli::repo
