// npc: the platform's NPC roles and what they did.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace npc {
Command actions_command();
Command commits_command();
Command prs_command();
Command search_command();
}  // namespace npc

Command define_npc() {
  return top_level_command("npc")
      .sub(npc::actions_command())
      .sub(npc::commits_command())
      .sub(npc::prs_command())
      .sub(npc::search_command())
      .as_group();
}

}  // namespace quarn::cli
