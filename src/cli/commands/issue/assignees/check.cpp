// quarnctl issue assignees check
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/kit.h"

namespace quarn::cli::issue::assignees {
namespace {

using namespace defs;

struct CheckArgs {
  std::string number;
  std::string username;
};

// A refusal and a failed request look the same to the caller: the line on
// standard error and status 1, without main's error line.
void run(Context& ctx, const CheckArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  try {
    (void)api::check_issue_assignee(c, repo, a.number, a.username);
  } catch (const api::ApiError& e) {
    ctx.err().print(fmt::format("✗ ✗ 用户 {} 无法被 assign 到 Issue #{}：{}\n", a.username, a.number, e.message()));
    throw ExitStatus{1};
  }
  ctx.err().print(fmt::format("✓ ✓ 用户 {} 可以被 assign 到 Issue #{}\n", a.username, a.number));
}

}  // namespace

Command check_command() {
  return Cmd<CheckArgs>("check", run)
      .about_("检查用户是否可以被 assign 到 Issue（pre-flight 校验）")
      .arg(&CheckArgs::number, number_pos())
      .arg(&CheckArgs::username, pos("username", "USERNAME", "要检查的用户名").required_());
}

}  // namespace quarn::cli::issue::assignees
