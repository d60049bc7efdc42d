// quarnctl issue reopen
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ReopenArgs {
  std::vector<std::int64_t> numbers;
  std::optional<std::string> comment;
};

// The work is done by change_issue_states; this handler supplies the target state, the reason sent
// with it and the verb. A change to how several numbers or the optional comment are handled
// belongs in that helper, not here.
void run(Context& ctx, const ReopenArgs& a) {
  change_issue_states(ctx, a.numbers, a.comment, {.state = "open", .state_reason = "reopened", .verb = "重新打开"});
}

}  // namespace

Command reopen_command() {
  return Cmd<ReopenArgs>("reopen", run)
      .section_("core", 7)
      .about_("重新打开 Issue")
      .arg(&ReopenArgs::numbers, numbers_pos())
      .arg(&ReopenArgs::comment,
           opt("comment", "STRING", "附一条重开评论（可选）。提供后会先 POST 评论再重开 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
