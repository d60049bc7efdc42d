// repo settings branch-protection: the rules guarding branches.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo::settings {
namespace branch_protection {
// These are defined in sibling source files; a name or namespace that differs from the definition
// fails at link time, not here.
Command list_command();
Command get_command();
Command create_command();
Command update_command();
Command delete_command();
}  // namespace branch_protection

// A subcommand becomes reachable only through its sub call, so a new one needs both a declaration
// above and an entry here.
Command branch_protection_group() {
  return Command("branch-protection")
      .about_("分支保护规则管理")
      .sub(branch_protection::list_command())
      .sub(branch_protection::get_command())
      .sub(branch_protection::create_command())
      .sub(branch_protection::update_command())
      .sub(branch_protection::delete_command())
      .as_group();
}

}  // namespace quarn::cli::repo::settings
