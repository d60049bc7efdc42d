// quarnctl pr assignees list
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
// Declared here so that the type can be named as the template argument for the help fields.
struct UserInfo;
}  // namespace quarn::api

namespace quarn::cli::pull::assignees {
namespace {

// The assignees are fetched while the arguments are evaluated, so a request that throws leaves
// before the shared printer starts. ItemKind::Pull tells that printer what the number refers to.
void run(Context& ctx, const shared::ItemArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  shared::print_assignees(ctx, shared::ItemKind::Pull, a.number, api::list_pull_assignees(client, repo, a.number));
}

}  // namespace

Command list_command() {
  return shared::item_list_command(
      Command("list").about_("列出 PR 的处理人").after_help_(defs::fields_of<api::UserInfo>()), number_pos(), run);
}

}  // namespace quarn::cli::pull::assignees
