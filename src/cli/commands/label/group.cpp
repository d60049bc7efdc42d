// label: the labels of a repository.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace label {
// These declarations must match the definitions in namespace label exactly, or the link fails.
Command list_command();
Command create_command();
Command edit_command();
Command delete_command();
Command clone_command();
Command issue_list_command();
Command pull_list_command();
}  // namespace label

// A new subcommand needs both a declaration above and a sub call here; declaring it alone leaves
// it out of the tree.
Command define_label() {
  return top_level_command("label")
      .sub(label::list_command())
      .sub(label::create_command())
      .sub(label::edit_command())
      .sub(label::delete_command())
      .sub(label::clone_command())
      .sub(label::issue_list_command())
      .sub(label::pull_list_command())
      .as_group();
}

}  // namespace quarn::cli
