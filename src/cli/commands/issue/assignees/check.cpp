// quarnctl issue assignees check
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue::assignees {
namespace {

// Checks whether a user can be assigned to an issue. The request is wrapped in a lambda and handed
// to the shared check_assignee, which takes charge of running it and reporting; the reply value is
// discarded, so only completion or an exception can carry the outcome.
void run(Context& ctx, const shared::AssigneeCheckArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  shared::check_assignee(ctx, shared::ItemKind::Issue, a.number, a.username,
                         [&] { (void)api::check_issue_assignee(c, repo, a.number, a.username); });
}

}  // namespace

Command check_command() {
  return shared::assignee_check_command(
      Command("check").about_("检查用户是否可以被 assign 到 Issue（pre-flight 校验）"), number_pos(), run);
}

}  // namespace quarn::cli::issue::assignees
