// extension (ext, extensions): installed command-line extensions.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace extension {
// Declared here by hand instead of in a header. Names, namespace and return type must match the
// definitions, or linking fails.
Command list_command();
Command install_command();
Command exec_command();
Command upgrade_command();
Command remove_command();
Command preview_command();
Command search_command();
Command create_command();
Command registry_group();
Command browse_command();
Command check_upgrades_command();
}  // namespace extension

// Assembles the tree from finished commands, each bringing its own options and handler. A new
// subcommand needs a declaration above and a call here. Hiding _check-upgrades is left to its own
// definition.
Command define_extension() {
  return top_level_command("extension")
      .sub(extension::list_command())
      .sub(extension::install_command())
      .sub(extension::exec_command())
      .sub(extension::upgrade_command())
      .sub(extension::remove_command())
      .sub(extension::preview_command())
      .sub(extension::search_command())
      .sub(extension::create_command())
      .sub(extension::registry_group())
      .sub(extension::browse_command())
      .sub(extension::check_upgrades_command())
      .as_group();
}

}  // namespace quarn::cli
