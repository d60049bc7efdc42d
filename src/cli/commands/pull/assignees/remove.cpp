// quarnctl pr assignees remove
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

namespace quarn::cli::pull::assignees {
namespace {

// Filled through the member pointers in remove_command, where both arguments are marked required.
struct RemoveArgs {
  std::string number;
  std::vector<std::string> usernames;
};

// The message goes to the error stream and is printed after the request has returned. Its count
// and names come from the arguments: for "a" and "b" it reports 2, whatever the platform changed.
void run(Context& ctx, const RemoveArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::AssigneesBody b;
  b.assignees = a.usernames;
  api::ops::for_effect(api::remove_pull_assignees)(client, repo, a.number, b);
  ctx.err().print(
      fmt::format("✓ PR #{} 已移除 {} 个处理人：{}\n", a.number, a.usernames.size(), fmt::join(a.usernames, ", ")));
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("移除处理人（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::number, number_pos())
      .arg(&RemoveArgs::usernames,
           csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔）").required_());
}

}  // namespace quarn::cli::pull::assignees
