// quarnctl mission fields
#include <string>

#include <vector>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

// Shows the fields a mission offers for filtering, for one resource type at a time. The parsed
// arguments become a query whose type is the --type word, and the answer goes to the shared list
// printer together with columns, a row builder and a note for an empty result. Optional parts of a
// field are turned into placeholder text in the row builder.
struct FieldsArgs {
  std::string mission;
  std::string type_ = "issues";
};

// Joins the operators with commas and no spaces, so two operators a and b give "a,b". An absent
// list gives "-", while a list that is present but empty gives an empty cell.
std::string operators_cell(const std::optional<std::vector<api::SelectorOperator>>& ops) {
  if (!ops) return "-";
  std::string out;
  for (std::size_t i = 0; i < ops->size(); ++i) {
    if (i) out += ',';
    out += api::to_text((*ops)[i]);
  }
  return out;
}

void run(Context& ctx, const FieldsArgs& a) {
  const auto& client = ctx.client();
  api::MissionFieldsQuery q;
  q.type = a.type_;
  auto fields = api::list_mission_fields(client, a.mission, q);
  print_list<api::MissionField>(ctx, fields,
                                {.columns = {tui::table_column("FIELD", 18), tui::table_column("INTERACTION", 14),
                                             tui::table_column_flex("OPERATORS", 36), tui::table_column("OPTIONS", 7)},
                                 .row =
                                     [](const api::MissionField& f) {
                                       // OPTIONS holds the number of selectable values, not the
                                       // values; an absent list counts as 0, just like an empty
                                       // one.
                                       return std::vector<std::string>{
                                           f.name.value_or("-"),
                                           f.interaction_type ? std::string(api::to_text(*f.interaction_type)) : "-",
                                           operators_cell(f.operators), std::to_string(f.value ? f.value->size() : 0)};
                                     },
                                 .empty_note = "没有找到任务集属性\n"});
}

}  // namespace

Command fields_command() {
  return Cmd<FieldsArgs>("fields", run)
      .about_("列出任务集属性")
      .after_help_(fields({"interaction_type", "name", "operators", "value"}) +
                   "\n\n其中 name 是筛选 selector 使用的字段 key，value 是可选值数组。")
      .arg(&FieldsArgs::mission, mission_pos("任务集完整路径"))
      .arg(&FieldsArgs::type_,
           opt("type_", "type", "TYPE", "资源类型").possible({"issues", "pull_requests"}).default_("issues"));
}

}  // namespace quarn::cli::mission
