// quarnctl group collaborator update
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"
#include "cli/kit.h"

namespace quarn::cli::group::collaborator {
namespace {

struct UpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};

void run(Context& ctx, const UpdateArgs& a) {
  api::update_outside_collaborator(ctx.client(), a.group, a.username, api::RoleQuery{.role = a.role});
  ctx.err().print(fmt::format("✓ 已更新 {} 在 {} 的外部贡献者权限为 {}\n", a.username, a.group, a.role));
}

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .about_("更新外部贡献者权限")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::username, username_pos())
      .arg(&UpdateArgs::role, new_role_opt());
}

}  // namespace quarn::cli::group::collaborator
