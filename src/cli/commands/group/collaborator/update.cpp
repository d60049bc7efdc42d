// quarnctl group collaborator update
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::collaborator {
namespace {

// Sends a.role without asking for confirmation first; an exception from the request skips the
// success line.
void run(Context& ctx, const PersonUpdateArgs& a) {
  api::update_outside_collaborator(ctx.client(), a.group, a.username, api::RoleQuery{.role = a.role});
  ctx.err().print(fmt::format("✓ 已更新 {} 在 {} 的外部贡献者权限为 {}\n", a.username, a.group, a.role));
}

}  // namespace

// The arguments come from person_update_command, which ties them to the fields of
// PersonUpdateArgs.
Command update_command() { return person_update_command("更新外部贡献者权限", run); }

}  // namespace quarn::cli::group::collaborator
