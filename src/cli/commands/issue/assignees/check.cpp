// quarnctl issue assignees check
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue::assignees {
namespace {

using namespace defs;

struct CheckArgs {
  std::string number;
  std::string username;
};

}  // namespace

Command check_command() {
  return Cmd<CheckArgs>("check")
      .about_("检查用户是否可以被 assign 到 Issue（pre-flight 校验）")
      .arg(&CheckArgs::number, number_pos())
      .arg(&CheckArgs::username, pos("username", "USERNAME", "要检查的用户名").required_());
}

}  // namespace quarn::cli::issue::assignees
