// quarnctl user show
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct ShowArgs {
  std::string username;
};

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show")
      .about_("查看指定用户档案")
      .after_help_(profile_fields())
      .arg(&ShowArgs::username, pos("username", "USERNAME", "用户名（必填）").required_());
}

}  // namespace quarn::cli::user
