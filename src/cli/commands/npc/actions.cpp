// quarnctl npc actions
#include <optional>
#include <string>

#include "api/ops/npc.h"
#include "cli/commands/npc/common.h"
#include "cli/commands/npc/format.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::npc {
namespace {

using namespace defs;

// Shows the recorded NPC calls of a repository, one page at a time. The filters shared with the
// sibling commands come from the QueryArgs base, and this record adds the event and the trigger.
// The shared helpers build the common part of the query and deal with JSON output and empty pages,
// so the code here handles just its own filters and the table.
struct ActionsArgs : QueryArgs {
  std::optional<std::string> event;
  std::optional<std::string> trigger;
};

void run(Context& ctx, const ActionsArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // Fills in the day range, NPC filters and paging; the two filters that follow exist on this
  // query type alone and must be added by hand.
  auto q = day_query<api::NpcActionsQuery>(a);
  q.event = a.event;
  q.trigger_username = a.trigger;
  auto page = api::list_npc_actions(client, repo, q);
  // Has to come before the loop: a false result means that items is present and not empty, which
  // makes the dereference below valid.
  if (page_printed_plainly(ctx, page, "没有找到 NPC 调用记录\n")) return;
  tui::Table table({tui::table_column("TIME", 19), tui::table_column("NPC", 18), tui::table_column_flex("EVENT", 24),
                    tui::table_column("TRIGGER", 16), tui::table_column("STATUS", 10), tui::table_column("IID", 8)});
  for (const auto& r : *page.items)
    tui::table_add_row(table, {format_optional_time(r.create_time), format_either_or_dash(r.npc_name, r.npc_slug),
                               format_optional_text(r.event), format_optional_text(r.trigger_username),
                               format_action_status(r.status), format_optional_iid(r.iid)});
  print_table(ctx, table);
}

}  // namespace

Command actions_command() {
  // The shared options are bound through member pointers of the QueryArgs base converted to
  // ActionsArgs, so the record must keep deriving from it. They are added first and therefore
  // precede event and trigger.
  return with_query_args(Cmd<ActionsArgs>("actions", run).about_("查看 NPC 调用记录"))
      .arg(&ActionsArgs::event,
           opt("event", "EVENT", "按事件类型过滤").possible({"issue.comment@npc", "pull_request.comment@npc"}))
      .arg(&ActionsArgs::trigger, opt("trigger", "USERNAME", "按评论作者用户名过滤"))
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
