// quarnctl group member update
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

// Changes the role of an existing member. The body is the one the add command builds, with the
// outside collaborator flag set to false, so each update sends that flag along with the role.
void run(Context& ctx, const PersonUpdateArgs& a) {
  api::update_group_member(ctx.client(), a.group, a.username,
                           api::MemberAccessBody{.access_level = a.role, .is_outside_collaborator = false});
  ctx.err().print(fmt::format("✓ 已更新 {} 在 {} 的权限为 {}\n", a.username, a.group, a.role));
}

}  // namespace

Command update_command() { return person_update_command("更新组织成员权限", run); }

}  // namespace quarn::cli::group::member
