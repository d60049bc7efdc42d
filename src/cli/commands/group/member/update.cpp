// quarnctl group member update
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::member {
namespace {

struct UpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("更新组织成员权限")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::username, username_pos())
      .arg(&UpdateArgs::role, new_role_opt());
}

}  // namespace quarn::cli::group::member
