// quarnctl pr labels remove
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

// Removes the named labels from a pull request, one request per name. The handler works in two
// passes over the names, first building addresses and then sending, and reports once after the
// last request.
void run(Context& ctx, const shared::ItemNamesArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // Every address first: a name that cannot be sent is refused before any label goes.
  std::vector<std::string> urls;
  for (const auto& name : a.names) urls.push_back(api::remove_pull_label.url(client, repo, a.number, name));
  // Keep this loop separate from the one above. The requests are independent, so if the second of
  // three throws, the first label is already gone, the third is untouched and the report below is
  // not reached.
  for (const auto& url : urls) api::ops::for_effect(api::remove_pull_label).at(client, url);
  shared::print_names_changed(ctx, shared::ItemKind::Pull, a.number, "移除", "标签", a.names);
}

}  // namespace

Command remove_command() {
  return shared::item_names_command(Command("remove").about_("移除指定标签（按名字单个删，alias `rm`）").alias("rm"),
                                    number_pos(),
                                    defs::csv_pos("labels", "NAME", "一个或多个标签名（循环逐个删）").required_(), run);
}

}  // namespace quarn::cli::pull::labels
