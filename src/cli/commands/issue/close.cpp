// quarnctl issue close
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// The initial reason matches the option's default of `completed`, so a value built without the
// parser means the same thing.
struct CloseArgs {
  std::vector<std::int64_t> numbers;
  CloseReason reason = CloseReason::Completed;
  std::optional<std::string> comment;
};

void run(Context& ctx, const CloseArgs& a) {
  const std::string reason(close_reason_name(a.reason));
  // StateChange holds only a view of the reason, so the local string must live until this call
  // returns. The same word goes into the request and the printed note: NotPlanned sends
  // `not_planned` and prints it in brackets after the issue number.
  change_issue_states(
      ctx, a.numbers, a.comment,
      {.state = "closed", .state_reason = reason, .verb = "关闭", .done_note = fmt::format("（原因: {}）", reason)});
}

}  // namespace

// Only reason has a default; leaving out comment keeps the optional empty, and then no comment is
// posted before closing.
Command close_command() {
  return Cmd<CloseArgs>("close", run)
      .section_("core", 6)
      .about_("关闭 Issue")
      .arg(&CloseArgs::numbers, numbers_pos())
      .arg(&CloseArgs::reason,
           opt("reason", "REASON", "关闭原因").short_('r').possible(close_reason_values()).default_("completed"))
      .arg(&CloseArgs::comment,
           opt("comment", "STRING", "附一条关闭评论（可选）。提供后会先 POST 评论再关闭 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
