// quarnctl pr close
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

struct CloseArgs {
  std::vector<std::string> numbers;
  std::optional<std::string> comment;
};

// Supplies what is particular to closing: the target state "closed" and the wording for messages.
// The loop over the numbers and the optional comment are left to set_pull_states.
void run(Context& ctx, const CloseArgs& a) {
  set_pull_states(ctx, a.numbers, a.comment, "closed", "关闭", "关闭动作继续");
}

}  // namespace

// Per its help text, the comment is posted before each close, and a failed comment gives a warning
// without stopping the close.
Command close_command() {
  return Cmd<CloseArgs>("close", run)
      .section_("core", 7)
      .about_("关闭 Pull Request（批量）")
      .arg(&CloseArgs::numbers,
           csv_pos("numbers", "NUMBER", "PR 编号（可指定多个，支持逗号分隔或空格分隔）").required_())
      .arg(&CloseArgs::comment, opt("comment", "STRING",
                                    "附一条关闭评论（可选）。提供后会在每个 PR close 前先 POST 评论。评论失败不阻断 "
                                    "close，仅在 stderr 警告。")
                                    .short_('c'));
}

}  // namespace quarn::cli::pull
