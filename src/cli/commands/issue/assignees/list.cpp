// quarnctl issue assignees list
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Shows who is assigned to an issue. The shared command builder supplies the argument handling and
// calls run, which fetches the assignees and passes them straight to the shared printer.
struct UserInfo;
}  // namespace quarn::api

namespace quarn::cli::issue::assignees {
namespace {

void run(Context& ctx, const shared::ItemArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  shared::print_assignees(ctx, shared::ItemKind::Issue, a.number, api::list_issue_assignees(c, repo, a.number));
}

}  // namespace

Command list_command() {
  // The help text lists the fields of UserInfo, so it has to name the record type that the listing
  // prints.
  return shared::item_list_command(
      Command("list").about_("列出 Issue 的处理人").after_help_(defs::fields_of<api::UserInfo>()), number_pos(), run);
}

}  // namespace quarn::cli::issue::assignees
