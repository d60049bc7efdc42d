// quarnctl mission view sort
#include <string>
#include <vector>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

// Sets the order of a mission's views from a comma-separated list of ids. The ids are sent in the
// order given, as that order is the request's whole content; they are not compared with the
// existing views here.
struct SortArgs {
  std::string mission;
  std::vector<std::string> ids;
};

void run(Context& ctx, const SortArgs& a) {
  const auto& client = ctx.client();
  api::MissionViewOrderBody body;
  body.ids = a.ids;  // always sent, an empty list as []
  (void)api::sort_mission_views(client, a.mission, body);
  ctx.err().print("✓ 视图顺序已更新\n");
}

}  // namespace

Command sort_command() {
  return Cmd<SortArgs>("sort", run)
      .about_("重排视图顺序")
      .arg(&SortArgs::mission, mission_pos())
      .arg(&SortArgs::ids, csv_list("ids", "IDS", "视图 ID 列表（按期望顺序排列，逗号分隔）"));
}

}  // namespace quarn::cli::mission::view
