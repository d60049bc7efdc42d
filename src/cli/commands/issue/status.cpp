// quarnctl issue status
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/issues.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/style.h"
#include "util/concurrent.h"

namespace quarn::cli::issue {
namespace {

// The user lookup has to finish first, because both issue queries filter by its username. The two
// lists are then fetched together.
void run(Context& ctx, const NoArgs&) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const api::User me = api::get_current_user(c);
  // This runs concurrently with itself, so it must only read what it captures by reference. The
  // query object is local to each call, which keeps one filter from leaking into the other. Each
  // section holds at most ten open issues, ordered by "-updated_at".
  auto ask = [&](bool assigned) {
    api::ListIssuesQuery q{.page_size = 10, .state = std::string("open"), .order_by = std::string("-updated_at")};
    if (assigned) q.assignees = me.username;
    else q.authors = me.username;
    return api::list_issues(c, repo, q);
  };
  // The input order fixes the meaning of the results: true comes first, so both[0] is the assigned
  // list and both[1] the authored one. Swapping the inputs would swap the sections.
  auto both = util::map_concurrent(std::vector<bool>{true, false}, 2, ask);
  // Both results must be checked before they are dereferenced below. If both failed, the error of
  // the assigned query is the one rethrown.
  for (auto& r : both)
    if (!r) std::rethrow_exception(r.error());
  const auto& assigned = *both[0];
  const auto& opened = *both[1];
  if (ctx.json()) {
    json::Object o;
    o["assigned"] = json::to_value(assigned);
    o["createdBy"] = json::to_value(opened);
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  auto& out = ctx.out();
  const bool terminal = out.is_terminal();
  std::string text = fmt::format("\nRelevant issues in {}\n\n", tui::paint_bold(out.shown_line(repo)));
  text += shared::issue_status_section_text("Issues assigned to you", assigned, terminal);
  text += "\n";
  text += shared::issue_status_section_text("Issues opened by you", opened, terminal);
  text += "\n";
  out.styled(text);
}

}  // namespace

Command status_command() {
  return Cmd<NoArgs>("status", run).section_("core", 2).about_("显示与我相关的 Issue 状态概览");
}

}  // namespace quarn::cli::issue
