// quarnctl repo member remove
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

// Removes one member from a repository after a confirmation. run resolves the repository, asks,
// sends the request and reports on ctx.err(), in that order.
struct RemoveArgs {
  std::string username;
  bool yes = false;
};

void run(Context& ctx, const RemoveArgs& a) {
  // The repository is resolved before the question.
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // The question names the resolved repository, and yes is handed to confirm. A false result ends
  // the command before any removal request, with no message from here.
  if (!confirm(ctx, fmt::format("确认从 {} 移除成员 {}？", repo, a.username), a.yes)) return;
  api::remove_member(client, repo, a.username);
  ctx.err().print("✓ 已从 {} 移除成员 {}\n", repo, a.username);
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("移除仓库成员（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::username, username_pos())
      .arg(&RemoveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::member
