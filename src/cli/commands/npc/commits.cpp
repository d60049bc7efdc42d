// quarnctl npc commits
#include "cli/commands/def_helpers.h"
#include "cli/commands/npc/common.h"

namespace quarn::cli::npc {
namespace {

struct CommitsArgs : QueryArgs {};

}  // namespace

Command commits_command() {
  return with_query_args(Cmd<CommitsArgs>("commits").about_("查看 NPC push 记录"))
      .after_help_(query_fields({"before_sha", "commits_count", "create_time", "npc_avatar", "npc_name", "npc_sha",
                                 "npc_slug", "pipeline_id", "ref", "sha", "slug", "sn", "visibility"}));
}

}  // namespace quarn::cli::npc
