// quarnctl mission delete
#include <string>

#include <fmt/format.h>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

// Deletes one mission by path. The path is checked first, then the confirmation is put to the user
// along with the --yes flag, and the delete request goes out last, so a refusal ends the command
// quietly before that request.
struct DeleteArgs {
  std::string mission;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const auto& client = ctx.client();
  require_mission_path(a.mission);
  if (!confirm(ctx, fmt::format("确认删除任务集 {}？", a.mission), a.yes)) return;
  api::delete_mission(client, a.mission);
  ctx.err().print("✓ 任务集 {} 已删除\n", a.mission);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除任务集")
      .arg(&DeleteArgs::mission, mission_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::mission
