// quarnctl repo branch delete
#include <string>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string branch;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // Asked before the repository is resolved: a refusal touches nothing.
  if (!confirm(ctx, fmt::format("确认删除分支 {}？此操作不可撤销", a.branch), a.yes)) return;
  const auto& client = ctx.client();
  api::delete_branch(client, ctx.repo(), a.branch);
  ctx.err().print("✓ 分支 {} 已删除\n", a.branch);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除分支")
      .alias("rm")
      .arg(&DeleteArgs::branch, branch_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::branch
