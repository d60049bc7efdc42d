// quarnctl issue assignees remove
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/kit.h"

namespace quarn::cli::issue::assignees {
namespace {

struct RemoveArgs {
  std::string number;
  std::vector<std::string> usernames;
};

void run(Context& ctx, const RemoveArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::remove_issue_assignees)(c, repo, a.number, api::AssigneesBody{.assignees = a.usernames});
  ctx.err().print(
      fmt::format("✓ Issue #{} 已移除 {} 个处理人：{}\n", a.number, a.usernames.size(), fmt::join(a.usernames, ", ")));
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("移除处理人（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::number, number_pos())
      .arg(&RemoveArgs::usernames, csv_pos("usernames", "USERNAME", "一个或多个 username").required_());
}

}  // namespace quarn::cli::issue::assignees
