// quarnctl repo member add
#include <string>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

// Adds one member to a repository with a given role, optionally as an outside collaborator. run
// resolves the repository, sends role and flag in one request body and then confirms on ctx.err().
struct AddArgs {
  std::string username;
  // The same default is given to the --role option in add_command; keep the two equal.
  std::string role = "Developer";
  bool outside_collaborator = false;
};

void run(Context& ctx, const AddArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::MemberAccessBody body;
  body.access_level = a.role;
  body.is_outside_collaborator = a.outside_collaborator;
  api::add_member(client, repo, a.username, body);
  // Reached only when add_member returned without throwing, so a failed request prints no
  // confirmation. The flag changes the wording only, as it was already sent in the body.
  if (a.outside_collaborator) ctx.err().print("✓ 已将 {} 添加为 {} 的外部贡献者（{}）\n", a.username, repo, a.role);
  else ctx.err().print("✓ 已将 {} 添加为 {} 的 {} 成员\n", a.username, repo, a.role);
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加仓库成员")
      .arg(&AddArgs::username, username_pos())
      .arg(&AddArgs::role, opt("role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                               .short_('r')
                               .default_("Developer"))
      .arg(&AddArgs::outside_collaborator,
           flag("outside-collaborator", "标记为外部贡献者（与 `repo collaborator add` 等价）"));
}

}  // namespace quarn::cli::repo::member
