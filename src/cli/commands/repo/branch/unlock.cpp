// quarnctl repo branch unlock
#include <string>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

// Lifts the lock on one branch through the API, the reverse of the lock command. Unlike locking,
// the call takes no body, and the confirmation is printed only once it has returned.
struct UnlockArgs {
  std::string branch;
};

void run(Context& ctx, const UnlockArgs& a) {
  const auto& client = ctx.client();
  api::unlock_branch(client, ctx.repo(), a.branch);
  ctx.err().print("✓ 分支 {} 已解锁\n", a.branch);
}

}  // namespace

Command unlock_command() {
  return Cmd<UnlockArgs>("unlock", run).about_("解除锁定").arg(&UnlockArgs::branch, branch_pos());
}

}  // namespace quarn::cli::repo::branch
