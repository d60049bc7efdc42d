// quarnctl npc prs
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

// Extends the shared filters, so they and the state reach run in one object.
struct PrsArgs : QueryArgs {
  std::optional<std::string> state;
};

void run(Context& ctx, const PrsArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // The shared filters become a request here, and a malformed day has to be refused before
  // anything is sent. State exists only for this query and is copied separately.
  auto q = day_query<api::NpcPrsQuery>(a);
  q.state = a.state;
  auto page = api::list_npc_prs(client, repo, q);
  // True means the output is finished. The loop below dereferences page.items without a test, so a
  // page without items must end here.
  if (page_printed_plainly(ctx, page, "没有找到 NPC PR\n")) return;
  tui::Table table({tui::table_column("TIME", 19), tui::table_column("NPC", 18), tui::table_column("PR", 8),
                    tui::table_column("STATE", 8), tui::table_column("SHA", 8), tui::table_column("PIPELINE", 16)});
  // The sha goes through shown() before it is shortened, so the seven characters are counted in
  // the text as displayed. The PIPELINE cell holds sn, not pipeline_id.
  for (const auto& r : *page.items)
    tui::table_add_row(table, {format_optional_time(r.create_time), format_either_or_dash(r.npc_name, r.npc_slug),
                               format_optional_iid(r.iid), format_optional_text(r.state),
                               format_short_sha(shown(ctx, r.sha)), format_optional_text(r.sn)});
  print_table(ctx, table);
}

}  // namespace

Command prs_command() {
  return with_query_args(Cmd<PrsArgs>("prs", run).about_("查看 NPC 提交的 Pull Request"))
      .arg(&PrsArgs::state, opt("state", "STATE", "按 PR 状态过滤").possible({"open", "merged", "closed"}))
      .after_help_(query_fields({"create_time", "iid", "npc_avatar", "npc_name", "npc_sha", "npc_slug", "pipeline_id",
                                 "sha", "slug", "sn", "state", "update_time", "visibility"}));
}

}  // namespace quarn::cli::npc
