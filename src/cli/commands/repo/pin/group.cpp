// repo pin: the repositories pinned on a user's or organisation's wall.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace pin {
Command list_command();
Command set_command();
}  // namespace pin

Command pin_group() {
  return Command("pin")
      .section_("manage", 10)
      .about_("管理仓库墙（置顶仓库）")
      .sub(pin::list_command())
      .sub(pin::set_command())
      .as_group();
}

}  // namespace quarn::cli::repo
