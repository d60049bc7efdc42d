// quarnctl repo branch lock
#include <string>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

// Locks one branch through the API. The confirmation is printed after the call returns, so an
// error thrown by the request leaves no success line.
struct LockArgs {
  std::string branch;
};

void run(Context& ctx, const LockArgs& a) {
  const auto& client = ctx.client();
  // The request carries an empty JSON object, since the command has no settings to send.
  api::lock_branch(client, ctx.repo(), a.branch, json::Value(json::Object{}));
  ctx.err().print("✓ 分支 {} 已锁定（禁止 push）\n", a.branch);
}

}  // namespace

Command lock_command() {
  return Cmd<LockArgs>("lock", run).about_("锁定分支（禁止 push，临时冻结）").arg(&LockArgs::branch, branch_pos());
}

}  // namespace quarn::cli::repo::branch
