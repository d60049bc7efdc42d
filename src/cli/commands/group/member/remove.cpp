// quarnctl group member remove
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

// Removes one member from a group after a confirmation that receives the yes flag. The question
// must come before the request: a refusal returns at once, with nothing sent and no message from
// here.
void run(Context& ctx, const PersonRemoveArgs& a) {
  if (!confirm(ctx, fmt::format("确认从组织 {} 移除成员 {}？", a.group, a.username), a.yes)) return;
  api::delete_group_member(ctx.client(), a.group, a.username);
  ctx.err().print(fmt::format("✓ 已从组织 {} 移除成员 {}\n", a.group, a.username));
}

}  // namespace

Command remove_command() { return person_remove_command("移除组织成员（alias `rm`）", run); }

}  // namespace quarn::cli::group::member
