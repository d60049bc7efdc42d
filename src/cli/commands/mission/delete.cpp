// quarnctl mission delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string mission;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除任务集")
      .arg(&DeleteArgs::mission, mission_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::mission
