// quarnctl pr labels set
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

namespace quarn::cli::pull::labels {
namespace {

// Replaces the whole label list of a pull request with the given names in a single request, then
// reports the new list.
void run(Context& ctx, const shared::ItemNamesArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::set_pull_labels)(client, repo, a.number, api::LabelNamesBody{.labels = a.names});
  shared::print_names_replaced(ctx, shared::ItemKind::Pull, a.number, "标签", a.names);
}

}  // namespace

// The labels argument is not marked required_(), unlike in `add` and `remove`. Leaving it out
// reaches the handler as an empty list, which is sent as it stands; the help text gives that the
// meaning of clearing.
Command set_command() {
  return shared::item_names_command(
      Command("set").about_("全量替换标签列表（不在新列表中的会被移除）"), number_pos(),
      defs::csv_pos("labels", "NAME", "新的完整标签列表（不传表示清空，等同 `clear` 命令）"), run);
}

}  // namespace quarn::cli::pull::labels
