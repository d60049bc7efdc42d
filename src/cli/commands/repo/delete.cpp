// quarnctl repo delete
#include <string>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Deletes one repository named on the command line, after a confirmation step that the yes flag
// feeds into.
struct DeleteArgs {
  std::string repo;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // A false result from confirm returns before the API call, so declining deletes nothing, prints
  // no success line and raises no error.
  if (!confirm(ctx, fmt::format("确定删除 {} ？此操作不可逆", a.repo), a.yes)) return;
  api::delete_repo(ctx.client(), a.repo);
  ctx.err().print("✓ 仓库 {} 已删除\n", a.repo);
}
}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .section_("core", 6)
      .about_("删除仓库")
      .arg(&DeleteArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
