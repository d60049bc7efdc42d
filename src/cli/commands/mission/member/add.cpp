// quarnctl mission member add
#include <string>

#include <fmt/format.h>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::member {
namespace {

using namespace defs;

// Adds one user to a mission with a given role. The user name travels as a separate call argument
// and the role in the request body; the confirmation goes to standard error.
struct AddArgs {
  std::string mission;
  std::string username;
  std::string role = "Developer";
};

void run(Context& ctx, const AddArgs& a) {
  const auto& client = ctx.client();
  api::MemberAccessBody body;
  // The role is sent as typed: the option names the levels in its help text but declares no set of
  // possible values.
  body.access_level = a.role;
  // Fixed here, since no option of this command sets it.
  body.is_outside_collaborator = false;
  (void)api::add_mission_member(client, a.mission, a.username, body);
  ctx.err().print("✓ 已将 {} 添加为 {} 的 {} 成员\n", a.username, a.mission, a.role);
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加任务集成员")
      .arg(&AddArgs::mission, mission_pos("任务集路径（如 `group/mission-slug`）"))
      .arg(&AddArgs::username, pos("username", "USERNAME", "用户名").required_())
      .arg(&AddArgs::role, opt("role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                               .short_('r')
                               .default_("Developer"));
}

}  // namespace quarn::cli::mission::member
