// knowledge: the repository's knowledge base.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace knowledge {
// These declarations stand in for a header. Each function is defined in its subcommand's own
// source file, so a name that no longer matches shows up only when linking.
Command view_command();
Command query_command();
Command models_command();
Command delete_command();
}  // namespace knowledge

Command define_knowledge() {
  return top_level_command("knowledge")
      .sub(knowledge::view_command())
      .sub(knowledge::query_command())
      .sub(knowledge::models_command())
      .sub(knowledge::delete_command())
      .as_group();
}

}  // namespace quarn::cli
