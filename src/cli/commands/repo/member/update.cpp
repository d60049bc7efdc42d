// quarnctl repo member update
#include <string>

#include <vector>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct UpdateArgs {
  std::string username;
  std::string role;
};

// Whether `user` takes part in the repository as an outside collaborator:
// one of its effective members that is neither a direct nor an inherited
// member. The member records carry no such flag, so it is read off the
// three member lists.
bool is_outside_collaborator(const api::ApiClient& client, const std::string& repo, const std::string& user) {
  const auto named = [&](const auto& list) {
    for (const auto& m : list)
      if (m.username && *m.username == user) return true;
    return false;
  };
  api::ListMembersQuery direct;
  direct.page = 1;
  direct.page_size = api::kPageSize;
  direct.search = user;
  if (named(api::list_members(client, repo, direct))) return false;
  api::ListInheritMembersQuery inherited;
  inherited.search = user;
  inherited.page = 1;
  inherited.page_size = api::kPageSize;
  for (const auto& g : api::list_inherit_members(client, repo, inherited))
    if (g.users && named(*g.users)) return false;
  api::ListAllMembersQuery all;
  all.page = 1;
  all.page_size = api::kPageSize;
  all.names = user;
  all.desc = false;
  return named(api::list_all_members(client, repo, all));
}

void run(Context& ctx, const UpdateArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // A role change must not turn an outside collaborator into a member.
  api::MemberAccessBody body;
  body.access_level = a.role;
  body.is_outside_collaborator = is_outside_collaborator(client, repo, a.username);
  api::update_member(client, repo, a.username, body);
  ctx.err().print("✓ 已更新 {} 在 {} 的权限为 {}\n", a.username, repo, a.role);
}

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .about_("更新仓库成员权限")
      .arg(&UpdateArgs::username, username_pos())
      .arg(&UpdateArgs::role,
           opt("role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）").short_('r').required_());
}

}  // namespace quarn::cli::repo::member
