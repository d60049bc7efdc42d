// quarnctl pr assignees add
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/item_lists.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::assignees {
namespace {

// All names go out in one request. The message follows the call, so an exception from the request
// leaves no success line, and it is built from the names sent, not from a reply.
void run(Context& ctx, const shared::ItemNamesArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::add_pull_assignees)(client, repo, a.number, api::AssigneesBody{.assignees = a.names});
  shared::print_names_changed(ctx, shared::ItemKind::Pull, a.number, "添加", "处理人", a.names);
}

}  // namespace

// The limit of 8 appears in the help texts alone; this code neither counts nor splits the names.
Command add_command() {
  return shared::item_names_command(
      Command("add").about_("添加处理人（不替换已有，单次最多 8 人）"), number_pos(),
      defs::csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔；QUARN 限单次最多 8 人）")
          .required_(),
      run);
}

}  // namespace quarn::cli::pull::assignees
