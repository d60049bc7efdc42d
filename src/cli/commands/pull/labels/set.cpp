// quarnctl pr labels set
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

struct SetArgs {
  std::string number;
  std::vector<std::string> labels;  // empty clears them
};

void run(Context& ctx, const SetArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::LabelNamesBody b;
  b.labels = a.labels;
  api::ops::for_effect(api::set_pull_labels)(client, repo, a.number, b);
  if (a.labels.empty()) ctx.err().print(fmt::format("✓ PR #{} 标签已清空\n", a.number));
  else ctx.err().print(fmt::format("✓ PR #{} 标签已替换为：{}\n", a.number, fmt::join(a.labels, ", ")));
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("全量替换标签列表（不在新列表中的会被移除）")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::labels, csv_pos("labels", "NAME", "新的完整标签列表（不传表示清空，等同 `clear` 命令）"));
}

}  // namespace quarn::cli::pull::labels
