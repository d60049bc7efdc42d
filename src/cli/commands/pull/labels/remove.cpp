// quarnctl pr labels remove
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::labels {
namespace {

struct RemoveArgs {
  std::string number;
  std::vector<std::string> labels;
};

void run(Context& ctx, const RemoveArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // Every address first: a name that cannot be sent is refused before any label goes.
  std::vector<std::string> urls;
  for (const auto& name : a.labels) urls.push_back(api::remove_pull_label.url(client, repo, a.number, name));
  for (const auto& url : urls) api::ops::for_effect(api::remove_pull_label).at(client, url);
  ctx.err().print(fmt::format("✓ PR #{} 已移除 {} 个标签：{}\n", a.number, a.labels.size(), fmt::join(a.labels, ", ")));
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("移除指定标签（按名字单个删，alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::number, number_pos())
      .arg(&RemoveArgs::labels, csv_pos("labels", "NAME", "一个或多个标签名（循环逐个删）").required_());
}

}  // namespace quarn::cli::pull::labels
