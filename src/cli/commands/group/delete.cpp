// quarnctl group delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string group;
  bool confirm = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除组织")
      .arg(&DeleteArgs::group, group_pos())
      .arg(&DeleteArgs::confirm, flag("confirm", "confirm", "确认删除（跳过交互确认）"));
}

}  // namespace quarn::cli::group
