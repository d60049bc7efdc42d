// quarnctl pr assignees check
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::assignees {
namespace {

using namespace defs;

struct CheckArgs {
  std::string number;
  std::string username;
};

void run(Context& ctx, const CheckArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  try {
    api::check_pull_assignee(client, repo, a.number, a.username);
  } catch (const api::ApiError& e) {
    ctx.err().print(fmt::format("✗ ✗ 用户 {} 无法被 assign 到 PR #{}：{}\n", a.username, a.number, e.message()));
    throw ExitStatus{1};
  }
  ctx.err().print(fmt::format("✓ ✓ 用户 {} 可以被 assign 到 PR #{}\n", a.username, a.number));
}

}  // namespace

Command check_command() {
  return Cmd<CheckArgs>("check", run)
      .about_("检查用户是否可以被 assign 到 PR（pre-flight 校验）")
      .arg(&CheckArgs::number, number_pos())
      .arg(&CheckArgs::username, pos("username", "USERNAME", "要检查的用户名").required_());
}

}  // namespace quarn::cli::pull::assignees
