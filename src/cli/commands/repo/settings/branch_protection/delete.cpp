// quarnctl repo settings branch-protection delete
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::branch_protection {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // Resolved before the question is asked, so a failure to find the repository shows up before the
  // user confirms anything.
  const std::string repo = repo_or_context(ctx, a.repo);
  // Declining returns before the delete request, with no message from this function. The --yes
  // value is handed to confirm, not tested here.
  if (!confirm(ctx, fmt::format("确认删除分支保护规则 {} ？", a.id), a.yes)) return;
  api::delete_branch_protection(ctx.client(), repo, a.id);
  ctx.err().print("✓ 分支保护规则已删除 ({})\n", a.id);
}

}  // namespace

// The rule id is the positional argument, so the repository has to be given as an option.
Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除分支保护规则")
      .arg(&DeleteArgs::id, rule_id_pos())
      .arg(&DeleteArgs::repo, repo_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::settings::branch_protection
