// quarnctl group delete
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// confirm is set by --confirm and stands in for the interactive answer.
struct DeleteArgs {
  std::string group;
  bool confirm = false;
};

// The question has to come before the request, since the prompt itself calls the deletion
// irreversible. The success line follows delete_group, so an exception from that call skips it.
void run(Context& ctx, const DeleteArgs& a) {
  // A declined deletion ends quietly.
  if (!core::confirm_yes_no(ctx, fmt::format("确认删除组织 \"{}\"？此操作不可逆！", a.group), a.confirm)) return;
  api::delete_group(ctx.client(), a.group);
  ctx.err().print(fmt::format("✓ 组织 {} 已删除\n", a.group));
}

}  // namespace

// GROUP is required; there is no fallback to a current group.
Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .section_("manage", 2)
      .about_("删除组织")
      .arg(&DeleteArgs::group, group_pos())
      .arg(&DeleteArgs::confirm, flag("confirm", "确认删除（跳过交互确认）"));
}

}  // namespace quarn::cli::group
