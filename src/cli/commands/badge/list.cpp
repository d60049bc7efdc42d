// quarnctl badge list
#include <string>
#include <vector>

#include "api/client/special.h"
#include "api/records/badges.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::badge {
namespace {

// Each row must give its four cells in the order of the columns above it. The fields are optional,
// so an absent name, type or description becomes an empty cell.
void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  auto badges = api::list_badges(client, client.repo);
  print_list<api::Badge>(
      ctx, badges,
      {.columns = {tui::table_column("NAME", 30), tui::table_column("TYPE", 10), tui::table_column("GROUP", 18),
                   tui::table_column("DESC", 30)},
       .row =
           [](const api::Badge& b) {
             // The group is an object whose type is shown; "-" stands in when either is absent.
             std::string group = b.group && b.group->type ? *b.group->type : "-";
             return std::vector<std::string>{b.name.value_or(""), b.type.value_or(""), group, b.desc.value_or("")};
           },
       .empty_note = "没有找到 badge\n"});
}

}  // namespace

// The help lists the fields of the same record type that run() prints.
Command list_command() {
  return Cmd<NoArgs>("list", run).about_("列出仓库徽章").after_help_(defs::fields_of<api::Badge>());
}

}  // namespace quarn::cli::badge
