// quarnctl issue assignees add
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

// Adds one or more users as assignees of an issue. The command binds both positionals to this
// struct, and run sends the names in a single request before it prints a confirmation.
struct AddArgs {
  std::string number;
  std::vector<std::string> usernames;
};

void run(Context& ctx, const AddArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::add_issue_assignees)(c, repo, a.number, api::AssigneesBody{.assignees = a.usernames});
  // Reached only if the request did not throw. The count and names come from the arguments, not
  // from a reply: u1 and u2 print as 2 and "u1, u2".
  ctx.err().print(
      fmt::format("✓ Issue #{} 已添加 {} 个处理人：{}\n", a.number, a.usernames.size(), fmt::join(a.usernames, ", ")));
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加处理人（不替换已有，单次最多 8 人）")
      .arg(&AddArgs::number, number_pos())
      .arg(&AddArgs::usernames, csv_pos("usernames", "USERNAME", "一个或多个 username").required_());
}

}  // namespace quarn::cli::issue::assignees
