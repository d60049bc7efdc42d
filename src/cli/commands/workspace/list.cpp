// quarnctl workspace list
#include <optional>
#include <string>
#include <vector>

#include "api/ops/workspace.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> repo;
  std::optional<std::string> branch;
};

// The repo option is sent as the slug filter, and status goes through as typed. The whole walk
// over the pages ends before anything is printed, so an error on a later page leaves no half list.
void run(Context& ctx, const ListArgs& a) {
  auto all = collect_workspaces(ctx.client(), a.status, a.repo, a.branch);
  if (all.empty()) {
    ctx.err().print("没有找到工作区\n");
    return;
  }
  print_list<api::WorkspaceInfo>(
      ctx, all,
      {.columns = {tui::table_column("SLUG", 25), tui::table_column("BRANCH", 15), tui::table_column("STATUS", 10),
                   tui::table_column("CREATED", 20), tui::table_column("DURATION", 10)},
       .row = [](const api::WorkspaceInfo& w) -> std::vector<std::string> {
         // Five cells in the order of the five columns above; a change to one list needs the same
         // change in the other. Missing texts become empty cells, while a missing duration shows
         // as "-". A duration of 5400000 ms gives 1 hour and 5400 s % 3600 / 60 = 30, so "1h 30m".
         return {w.slug.value_or(""), w.branch.value_or(""), w.status.value_or(""),
                 w.create_time ? core::format_timestamp(*w.create_time) : "", workspace_duration(w.duration)};
       }});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出我的工作区")
      .after_help_(fields_of<api::WorkspaceInfo>())
      .arg(&ListArgs::status, opt("status", "STATUS", "状态过滤（running/closed/all）").short_('s'))
      .arg(&ListArgs::repo, opt("repo", "REPO", "按仓库路径过滤").short_('r').shadows_global_())
      .arg(&ListArgs::branch, opt("branch", "BRANCH", "按分支过滤").short_('b'));
}

}  // namespace quarn::cli::workspace
