// quarnctl group transfer
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Moves a group under another parent after a yes or no question. The target is a required option,
// so run can use it without a check, and the confirm flag is handed to the question to skip it.
struct TransferArgs {
  std::string group;
  std::string target;
  bool confirm = false;
};

void run(Context& ctx, const TransferArgs& a) {
  // A refusal returns before the request, so nothing is moved and no message follows.
  if (!core::confirm_yes_no(ctx, fmt::format("确认将组织 \"{}\" 转移到 \"{}\" 下？", a.group, a.target), a.confirm))
    return;
  // The same path goes in twice, as the group addressed and as the body's source.
  api::transfer_group(ctx.client(), a.group, api::TransferBody{.source = a.group, .target = a.target});
  ctx.err().print(fmt::format("✓ 组织 {} 已转移到 {} 下\n", a.group, a.target));
}

}  // namespace

Command transfer_command() {
  return Cmd<TransferArgs>("transfer", run)
      .section_("manage", 3)
      .about_("转移组织")
      .arg(&TransferArgs::group, group_pos("要转移的组织路径"))
      .arg(&TransferArgs::target, opt("target", "TARGET", "目标父组织路径").short_('t').required_())
      .arg(&TransferArgs::confirm, flag("confirm", "确认转移（跳过交互确认）"));
}

}  // namespace quarn::cli::group
