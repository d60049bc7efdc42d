// quarnctl issue assignees set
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

// The names go out exactly as parsed, because the request states the complete new list rather than
// a change to the old one. With `7 ann,bob` issue 7 ends up with those two names, and with `7`
// alone the list sent is empty.
void run(Context& ctx, const shared::ItemNamesArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::set_issue_assignees)(c, repo, a.number, api::AssigneesBody{.assignees = a.names});
  shared::print_names_replaced(ctx, shared::ItemKind::Issue, a.number, "处理人", a.names);
}

}  // namespace

// The usernames carry no required_() here, so that giving only the issue number is accepted and
// run receives an empty vector.
Command set_command() {
  return shared::item_names_command(
      Command("set").about_("全量替换处理人列表（不在新列表中的会被移除）"), number_pos(),
      defs::csv_pos("usernames", "USERNAME", "新的完整处理人列表（不传 username 表示清空）"), run);
}

}  // namespace quarn::cli::issue::assignees
