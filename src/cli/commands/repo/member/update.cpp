// quarnctl repo member update
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct UpdateArgs {
  std::string username;
  std::string role;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("更新仓库成员权限")
      .arg(&UpdateArgs::username, username_pos())
      .arg(&UpdateArgs::role,
           opt("role", "role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）").short_('r').required_());
}

}  // namespace quarn::cli::repo::member
