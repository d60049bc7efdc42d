// quarnctl group collaborator update
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::collaborator {
namespace {

struct UpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("更新外部贡献者权限")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::username, username_pos())
      .arg(&UpdateArgs::role, new_role_opt());
}

}  // namespace quarn::cli::group::collaborator
