// quarnctl mission view list
#include <string>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

// Lists the views of a mission with id, name and type. The answer goes straight to the shared list
// printer, which receives the columns, the row builder and the note for an empty result.
struct ListArgs {
  std::string mission;
};

void run(Context& ctx, const ListArgs& a) {
  auto views = api::list_mission_views(ctx.client(), a.mission);
  print_list<api::MissionView>(
      ctx, views,
      {.columns = {tui::table_column("ID", 16), tui::table_column("NAME", 20), tui::table_column("TYPE", 12)},
       .row =
           [](const api::MissionView& v) {
             // Missing values become blank cells here, not "-". The type is tested before it is
             // dereferenced and shown by its display name.
             return std::vector<std::string>{v.id.value_or(""), v.name.value_or(""),
                                             v.type ? std::string(api::display_name(*v.type)) : ""};
           },
       .empty_note = "没有找到视图\n"});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出视图（meta：id / name / type）")
      .after_help_(fields({"id", "name", "type"}))
      .arg(&ListArgs::mission, mission_pos());
}

}  // namespace quarn::cli::mission::view
