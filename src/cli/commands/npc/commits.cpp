// quarnctl npc commits
#include "api/ops/npc.h"
#include "cli/commands/npc/common.h"
#include "cli/commands/npc/format.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::npc {
namespace {

// Shows the pushes made by NPCs in a repository, one page at a time. It has no filters beyond the
// shared ones, yet it keeps its own record type derived from QueryArgs, which is what the shared
// option helper binds to. The query is built, sent, and then printed as JSON, as an empty note or
// as a table.
struct CommitsArgs : QueryArgs {};

void run(Context& ctx, const CommitsArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto q = day_query<api::NpcCommitsQuery>(a);
  auto page = api::list_npc_commits(client, repo, q);
  // Also guards the loop: past this point items is present and has at least one entry.
  if (page_printed_plainly(ctx, page, "没有找到 NPC commit 记录\n")) return;
  tui::Table table({tui::table_column("TIME", 19), tui::table_column("NPC", 18), tui::table_column_flex("REF", 24),
                    tui::table_column("SHA", 8), tui::table_column("COMMITS", 8), tui::table_column("PIPELINE", 16)});
  for (const auto& r : *page.items)
    tui::table_add_row(table, {format_optional_time(r.create_time), format_either_or_dash(r.npc_name, r.npc_slug),
                               format_optional_text(r.ref), format_short_sha(shown(ctx, r.sha)),
                               core::format_optional_number(r.commits_count), format_optional_text(r.sn)});
  print_table(ctx, table);
}

}  // namespace

Command commits_command() {
  // The help lists the full JSON fields, including some the table leaves out, such as before_sha
  // and pipeline_id.
  return with_query_args(Cmd<CommitsArgs>("commits", run).about_("查看 NPC push 记录"))
      .after_help_(query_fields({"before_sha", "commits_count", "create_time", "npc_avatar", "npc_name", "npc_sha",
                                 "npc_slug", "pipeline_id", "ref", "sha", "slug", "sn", "visibility"}));
}

}  // namespace quarn::cli::npc
