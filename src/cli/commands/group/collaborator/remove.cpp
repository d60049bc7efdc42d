// quarnctl group collaborator remove
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::collaborator {
namespace {

// A refusal returns before the request, without an error. The success message is reached only if
// the request did not throw.
void run(Context& ctx, const PersonRemoveArgs& a) {
  if (!confirm(ctx, fmt::format("\n确认从 {} 移除外部贡献者 {}？", a.group, a.username), a.yes)) return;
  api::delete_outside_collaborator(ctx.client(), a.group, a.username);
  ctx.err().print(fmt::format("✓ 已从 {} 移除外部贡献者 {}\n", a.group, a.username));
}

}  // namespace

// person_remove_command supplies the arguments and the rm alias; only the text and the handler
// come from here.
Command remove_command() { return person_remove_command("移除外部贡献者（alias `rm`）", run); }

}  // namespace quarn::cli::group::collaborator
