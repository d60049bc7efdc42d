// quarnctl pr labels clear
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::labels {
namespace {

// Removes all labels from a pull request with one request, after asking for confirmation. The
// `yes` flag is passed to confirm together with the question, and a refusal ends the command
// quietly.
struct ClearArgs {
  std::string number;
  bool yes = false;
};

void run(Context& ctx, const ClearArgs& a) {
  // This must stay ahead of the request. On a false result the handler returns without obtaining a
  // client, changing a label or printing the success line.
  if (!confirm(ctx, fmt::format("确认清空 PR #{} 的所有标签？", a.number), a.yes)) return;
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::clear_pull_labels(client, repo, a.number);
  ctx.err().print(fmt::format("✓ PR #{} 所有标签已清空\n", a.number));
}

}  // namespace

Command clear_command() {
  return Cmd<ClearArgs>("clear", run)
      .about_("清空所有标签")
      .arg(&ClearArgs::number, number_pos())
      // Its own wording, not the shared yes_flag()'s.
      .arg(&ClearArgs::yes, Arg::flag("yes").short_('y').long_("yes").help_("跳过 confirm 提示"));
}

}  // namespace quarn::cli::pull::labels
