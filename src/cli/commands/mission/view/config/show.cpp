// quarnctl mission view config show
#include <string>

#include <fmt/format.h>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::view::config {
namespace {

using namespace defs;

// Fetches the configuration of one view and prints it as JSON or as a short text summary. The
// summary gives counts for fields, filters and sorts, so their contents are seen only with JSON
// output.
struct ShowArgs {
  std::string mission;
  std::string view_id;
};

void run(Context& ctx, const ShowArgs& a) {
  const auto& client = ctx.client();
  api::MissionViewConfigQuery q;
  q.id = a.view_id;
  auto cfg = api::get_mission_view_config(client, a.mission, q);
  if (ctx.json()) {
    core::print_json(ctx, cfg);
    return;
  }
  // Generic because the three lists may differ in element type; an absent list counts as 0.
  auto count = [](const auto& list) { return list ? list->size() : 0; };
  std::string text = fmt::format("View ID:  {}\n", cfg.id.value_or(""));
  text += fmt::format("Type:     {}\n", cfg.type ? api::display_name(*cfg.type) : "");
  text += fmt::format("Fields:   {}\n", count(cfg.fields));
  text += fmt::format("Filters:  {}\n", count(cfg.selectors));
  text += fmt::format("Sorts:    {}\n", count(cfg.sorts));
  // The line is left out unless both the group and its field are present; the outer test must come
  // first, as the second one dereferences the group.
  if (cfg.group && cfg.group->field) text += fmt::format("Group By: {}\n", *cfg.group->field);
  ctx.out().print(text);
}

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show", run)
      .about_("获取视图配置")
      .after_help_(fields({"fields", "group", "id", "selectors", "sorts", "type"}))
      .arg(&ShowArgs::mission, mission_pos())
      .arg(&ShowArgs::view_id, opt("view_id", "id", "VIEW_ID", "视图 ID").required_());
}

}  // namespace quarn::cli::mission::view::config
