// quarnctl repo transfer
#include <string>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Moves a repository to another organisation after a confirmation. The repository must be named,
// with no fallback to the current one. run asks first, sends the transfer, then prints the new
// address.
struct TransferArgs {
  std::string repo;
  std::string target;
  bool yes = false;
};

void run(Context& ctx, const TransferArgs& a) {
  if (!confirm(ctx, fmt::format("确定将 {} 转移到 {} ？", a.repo, a.target), a.yes)) return;
  const auto& client = ctx.client();
  api::TransferBody body;
  body.target = a.target;
  api::transfer_repo(client, a.repo, body);
  // The new path is worked out here, not read from a reply: team/tool moved to org gives org/tool.
  const std::string moved = fmt::format("{}/{}", a.target, last_segment(a.repo));
  ctx.err().print("✓ 已转移仓库 {} → {}\n", a.repo, moved);
  // No slash is added between the two parts, so web_url must end with one.
  ctx.out().print("{}{}\n", client.web_url, moved);
}
}  // namespace

Command transfer_command() {
  return Cmd<TransferArgs>("transfer", run)
      .section_("manage", 15)
      .about_("转移仓库")
      .arg(&TransferArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&TransferArgs::target, opt("target", "TARGET", "目标组织").short_('t').required_())
      .arg(&TransferArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
