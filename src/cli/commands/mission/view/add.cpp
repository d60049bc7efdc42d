// quarnctl mission view add
#include <optional>
#include <string>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

// Creates a view in a mission or changes the name and type of an existing one, both through the
// same save call. The presence of --id tells the two cases apart: it is copied into the body as it
// is, and it also picks the success message.
struct AddArgs {
  std::string mission;
  std::string name;
  std::string view_type;
  std::optional<std::string> view_id;
};

// Exact words only; anything else (a misspelling, "Board") is a table view.
api::MissionViewType view_type_of(const std::string& word) {
  if (word == "board") return api::MissionViewType::Board;
  if (word == "gantt") return api::MissionViewType::Gantt;
  return api::MissionViewType::Table;
}

void run(Context& ctx, const AddArgs& a) {
  const auto& client = ctx.client();
  api::MissionViewMetaBody body;
  body.id = a.view_id;
  body.name = a.name;
  // Name and type are sent on an update too; both options are required, so changing just the name
  // still means stating the type again.
  body.type = view_type_of(a.view_type);
  (void)api::save_mission_view(client, a.mission, body);
  // Tests presence, not content, so an id given as empty text still reports an update.
  ctx.err().print(a.view_id ? "✓ 视图已更新\n" : "✓ 视图已添加\n");
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("新增视图（不带 --id）或修改视图 meta（带 --id）")
      .arg(&AddArgs::mission, mission_pos())
      .arg(&AddArgs::name, opt("name", "NAME", "视图名称").required_())
      .arg(&AddArgs::view_type, opt("view_type", "type", "VIEW_TYPE", "视图类型").required_())
      .arg(&AddArgs::view_id, opt("view_id", "id", "VIEW_ID", "视图 ID（修改已有视图时指定）"));
}

}  // namespace quarn::cli::mission::view
