// quarnctl group collaborator remove
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::collaborator {
namespace {

using namespace defs;

struct RemoveArgs {
  std::string group;
  std::string username;
  bool yes = false;
};

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove")
      .about_("移除外部贡献者（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::group, group_pos())
      .arg(&RemoveArgs::username, username_pos())
      .arg(&RemoveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::group::collaborator
