// quarnctl npc prs
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/npc/common.h"

namespace quarn::cli::npc {
namespace {

using namespace defs;

struct PrsArgs : QueryArgs {
  std::optional<std::string> state;
};

}  // namespace

Command prs_command() {
  return with_query_args(Cmd<PrsArgs>("prs").about_("查看 NPC 提交的 Pull Request"))
      .arg(&PrsArgs::state, opt("state", "state", "STATE", "按 PR 状态过滤").possible({"open", "merged", "closed"}))
      .after_help_(query_fields({"create_time", "iid", "npc_avatar", "npc_name", "npc_sha", "npc_slug", "pipeline_id",
                                 "sha", "slug", "sn", "state", "update_time", "visibility"}));
}

}  // namespace quarn::cli::npc
