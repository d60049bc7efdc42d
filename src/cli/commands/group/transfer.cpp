// quarnctl group transfer
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct TransferArgs {
  std::string group;
  std::string target;
  bool confirm = false;
};

}  // namespace

Command transfer_command() {
  return Cmd<TransferArgs>("transfer")
      .about_("转移组织")
      .arg(&TransferArgs::group, group_pos("要转移的组织路径"))
      .arg(&TransferArgs::target, opt("target", "target", "TARGET", "目标父组织路径").short_('t').required_())
      .arg(&TransferArgs::confirm, flag("confirm", "confirm", "确认转移（跳过交互确认）"));
}

}  // namespace quarn::cli::group
