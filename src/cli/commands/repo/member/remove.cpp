// quarnctl repo member remove
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct RemoveArgs {
  std::string username;
  bool yes = false;
};

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove")
      .about_("移除仓库成员（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::username, username_pos())
      .arg(&RemoveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::member
