// quarnctl group member add
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

struct AddArgs {
  std::string group;
  std::string username;
  std::string role;
};

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add")
      .about_("添加组织成员")
      .arg(&AddArgs::group, group_pos())
      .arg(&AddArgs::username, username_pos())
      .arg(&AddArgs::role,
           opt("role", "role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
               .short_('r')
               .default_("Developer"));
}

}  // namespace quarn::cli::group::member
