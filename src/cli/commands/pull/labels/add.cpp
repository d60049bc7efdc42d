// quarnctl pr labels add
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

// Adds one or more labels to a pull request in a single request and then reports them. The labels
// argument is required, so the handler does no check of its own for an empty list.
struct AddArgs {
  std::string number;
  std::vector<std::string> labels;
};

void run(Context& ctx, const AddArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::LabelNamesBody b;
  b.labels = a.labels;
  api::ops::for_effect(api::add_pull_labels)(client, repo, a.number, b);
  // The count and names come from the arguments, not from the server's reply: `bug,ui` reports 2
  // labels even if the pull request already had one of them.
  ctx.err().print(fmt::format("✓ PR #{} 已添加 {} 个标签：{}\n", a.number, a.labels.size(), fmt::join(a.labels, ", ")));
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加标签（不替换已有）")
      .arg(&AddArgs::number, number_pos())
      .arg(&AddArgs::labels, csv_pos("labels", "NAME", "一个或多个标签名").required_());
}

}  // namespace quarn::cli::pull::labels
