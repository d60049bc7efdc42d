// quarnctl pr assignees check
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::assignees {
namespace {

// The request is passed as a closure, so the shared helper controls when it runs. The returned
// value is dropped, which leaves normal completion or an exception as the outcome. The closure
// captures locals by reference and must not outlive this call.
void run(Context& ctx, const shared::AssigneeCheckArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  shared::check_assignee(ctx, shared::ItemKind::Pull, a.number, a.username,
                         [&] { (void)api::check_pull_assignee(client, repo, a.number, a.username); });
}

}  // namespace

Command check_command() {
  return shared::assignee_check_command(Command("check").about_("检查用户是否可以被 assign 到 PR（pre-flight 校验）"),
                                        number_pos(), run);
}

}  // namespace quarn::cli::pull::assignees
