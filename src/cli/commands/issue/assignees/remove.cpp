// quarnctl issue assignees remove
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue::assignees {
namespace {

// Removes the named users from an issue's assignees in one request, then reports through the
// shared printer. The confirmation follows the request, so an exception from the call skips it,
// and it repeats the names as they were given.
void run(Context& ctx, const shared::ItemNamesArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::remove_issue_assignees)(c, repo, a.number, api::AssigneesBody{.assignees = a.names});
  shared::print_names_changed(ctx, shared::ItemKind::Issue, a.number, "移除", "处理人", a.names);
}

}  // namespace

Command remove_command() {
  // The shared builder takes the number and name positionals separately; required_ rules out a
  // call without names.
  return shared::item_names_command(Command("remove").about_("移除处理人（alias `rm`）").alias("rm"), number_pos(),
                                    defs::csv_pos("usernames", "USERNAME", "一个或多个 username").required_(), run);
}

}  // namespace quarn::cli::issue::assignees
