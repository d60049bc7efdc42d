// quarnctl repo member add
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct AddArgs {
  std::string username;
  std::string role;
  bool outside_collaborator = false;
};

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add")
      .about_("添加仓库成员")
      .arg(&AddArgs::username, username_pos())
      .arg(&AddArgs::role,
           opt("role", "role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
               .short_('r')
               .default_("Developer"))
      .arg(&AddArgs::outside_collaborator,
           flag("outside_collaborator", "outside-collaborator", "标记为外部贡献者（与 `repo collaborator add` 等价）"));
}

}  // namespace quarn::cli::repo::member
