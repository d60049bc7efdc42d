// quarnctl group member add
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

// Adds one user to a group with a given role, through a single request. The command binds two
// positionals and the role option to AddArgs, and run passes them on without checking them itself.
struct AddArgs {
  std::string group;
  std::string username;
  // The option below states the same default, so the two must change together.
  std::string role = "Developer";
};

void run(Context& ctx, const AddArgs& a) {
  api::add_group_member(ctx.client(), a.group, a.username,
                        api::MemberAccessBody{.access_level = a.role, .is_outside_collaborator = false});
  // Printed after the request returns, so an exception from it leaves no success line.
  ctx.err().print(fmt::format("✓ 已将 {} 添加为 {} 的 {} 成员\n", a.username, a.group, a.role));
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加组织成员")
      .arg(&AddArgs::group, group_pos())
      .arg(&AddArgs::username, username_pos())
      .arg(&AddArgs::role, opt("role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                               .short_('r')
                               .default_("Developer"));
}

}  // namespace quarn::cli::group::member
