/*
 * Defines the version command from its top-level entry alone, without arguments.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

Command define_version() { return top_level_command("version"); }

}  // namespace quarn::cli
