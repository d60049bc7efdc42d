// quarnctl pr status
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/run_together.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "core/output.h"
#include "tui/style.h"

namespace quarn::cli::pull {
namespace {

// Shows an overview of the user's open pull requests: the one for the checked-out branch, those
// they created and those awaiting their review. The user name is fetched first because both list
// queries filter on it. The branch is then matched against the two fetched lists without a further
// request. JSON and text output are built from the same three results.
void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  const std::string me = api::get_current_user(client).username;
  api::ListPullsQuery created_q, review_q;
  // Each list is a single request for up to 10 open pull requests, ordered by most recent update.
  created_q.page_size = review_q.page_size = 10;
  created_q.state = review_q.state = "open";
  created_q.order_by = review_q.order_by = "-updated_at";
  created_q.authors = me;
  review_q.reviewers = me;
  std::vector<api::PullRequest> created, review;
  // Each task fills its own vector, and a failure of either is rethrown, so the overview is not
  // printed from half the data.
  for (const auto& failed : shared::run_together({[&] { created = api::list_pulls(client, repo, created_q); },
                                                  [&] { review = api::list_pulls(client, repo, review_q); }}))
    if (failed) std::rethrow_exception(failed);

  // Outside a working copy git prints nothing: that is no branch at all.
  const std::optional<std::string> branch = [&]() -> std::optional<std::string> {
    // Git trouble is not fatal: an exception here ends up as no branch, and the lists are still
    // shown.
    try {
      if (ctx.git().in_repo()) {
        std::string b = ctx.git().current_branch();
        if (!b.empty()) return b;
      }
    } catch (const std::exception&) {}
    return std::nullopt;
  }();
  // Points into created or review, so neither vector may be changed before the output is done.
  const api::PullRequest* current = nullptr;
  // Git reports "HEAD" instead of a branch name when the checkout is detached, so there is nothing
  // to match.
  if (branch && !branch->empty() && *branch != "HEAD") {
    for (const auto* list : {&created, &review}) {
      for (const auto& p : *list)
        if (pull_head_is_branch(*branch, p)) {
          current = &p;
          break;
        }
      // The break above leaves just the inner loop. This one stops the search, so a match in
      // created takes precedence over one in review.
      if (current) break;
    }
  }

  if (ctx.json()) {
    json::Object o;
    o.push_back("createdBy", json::to_value(created));
    // Despite the key, the value is the matching pull request and not the branch name. Without a
    // match the key stays, with a default json::Value.
    o.push_back("currentBranch", current ? json::to_value(*current) : json::Value());
    o.push_back("needsReview", json::to_value(review));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  auto& out = ctx.out();
  out.styled(fmt::format("\nRelevant pull requests in {}\n\n", tui::paint_bold(out.shown_line(repo))));
  out.styled(fmt::format("{}\n", tui::paint_bold("Current branch")));
  if (current) {
    print_pull_status_line(ctx, *current);
  } else if (!branch) {
    out.styled(fmt::format("  {}\n", tui::paint_dim("There is no current branch")));
  } else {
    out.styled(fmt::format("  {}\n", tui::paint_dim(fmt::format("There is no pull request associated with [{}]",
                                                                tui::paint_cyan(out.shown_line(*branch))))));
  }
  out.print("\n");
  print_pull_status_section(ctx, "Created by you", created, "You have no open pull requests");
  out.print("\n");
  print_pull_status_section(ctx, "Requesting a code review from you", review, "You have no pull requests to review");
  out.print("\n");
}

}  // namespace

Command status_command() { return Cmd<NoArgs>("status", run).section_("core", 2).about_("显示与我相关的 PR 状态概览"); }

}  // namespace quarn::cli::pull
