// quarnctl repo member access
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct AccessArgs {
  std::optional<std::string> username;
  bool include_inherit = false;
};

}  // namespace

Command access_command() {
  return Cmd<AccessArgs>("access")
      .about_("查看权限（不带 USERNAME 看自己，带 USERNAME 看指定成员层级）")
      .after_help_(sections({{"指定成员[]", {"access_level", "path"}},
                             {"当前用户", {"access_level", "inherit", "read_privilege", "write_privilege"}}}))
      .arg(&AccessArgs::username, pos("username", "USERNAME", "用户名（可选，不指定则查看当前用户）"))
      .arg(&AccessArgs::include_inherit,
           flag("include_inherit", "include-inherit", "自己视图下包含继承权限（仅当不指定 USERNAME 时生效）"));
}

}  // namespace quarn::cli::repo::member
