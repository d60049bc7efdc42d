// quarnctl release delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/release/common.h"

namespace quarn::cli::release {
namespace {

struct DeleteArgs {
  std::string tag;
  bool confirm = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除 Release")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::confirm, confirm_flag());
}

}  // namespace quarn::cli::release
