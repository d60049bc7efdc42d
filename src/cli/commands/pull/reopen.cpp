// quarnctl pr reopen
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Reopens one or more pull requests, optionally with a comment. The handler does no looping or
// requests of its own: it passes everything to set_pull_states.
struct ReopenArgs {
  std::vector<std::string> numbers;
  std::optional<std::string> comment;
};

void run(Context& ctx, const ReopenArgs& a) {
  // "open" is the target state, while the two strings after it are display wording for this
  // action, so they can be reworded without changing the state asked for.
  set_pull_states(ctx, a.numbers, a.comment, "open", "重新打开", "reopen 动作继续");
}

}  // namespace

Command reopen_command() {
  return Cmd<ReopenArgs>("reopen", run)
      .section_("inspect", 1)
      .about_("重新打开 Pull Request（批量）")
      .arg(&ReopenArgs::numbers,
           csv_pos("numbers", "NUMBER", "PR 编号（可指定多个，支持逗号分隔或空格分隔）").required_())
      .arg(&ReopenArgs::comment,
           opt("comment", "STRING",
               "附一条重开评论（可选）。提供后会在每个 PR reopen 前先 POST 评论。评论失败不阻断 reopen。")
               .short_('c'));
}

}  // namespace quarn::cli::pull
