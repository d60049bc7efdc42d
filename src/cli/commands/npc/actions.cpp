// quarnctl npc actions
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/npc/common.h"

namespace quarn::cli::npc {
namespace {

using namespace defs;

struct ActionsArgs : QueryArgs {
  std::optional<std::string> event;
  std::optional<std::string> trigger;
};

}  // namespace

Command actions_command() {
  return with_query_args(Cmd<ActionsArgs>("actions").about_("查看 NPC 调用记录"))
      .arg(&ActionsArgs::event,
           opt("event", "event", "EVENT", "按事件类型过滤").possible({"issue.comment@npc", "pull_request.comment@npc"}))
      .arg(&ActionsArgs::trigger, opt("trigger", "trigger", "USERNAME", "按评论作者用户名过滤"))
      .after_help_(query_fields({"create_time",
                                 "dispatch_error",
                                 "event",
                                 "ignore_code",
                                 "ignore_reason",
                                 "iid",
                                 "npc_avatar",
                                 "npc_name",
                                 "npc_sha",
                                 "npc_slug",
                                 "parent_npc_name",
                                 "sha",
                                 "slug",
                                 "sn",
                                 "status",
                                 "trigger_user_id",
                                 "trigger_user_is_npc",
                                 "trigger_username",
                                 "visibility",
                                 "work_mode"}));
}

}  // namespace quarn::cli::npc
