// quarnctl mission list
#include <optional>
#include <string>

#include <vector>

#include "api/ops/missions.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

// Lists the missions of one group as a table. The arguments are copied into a query, the answer
// goes to the shared list printer, and a row builder turns optional fields into cell text, with
// the creation time cut down to its date. Search and sort field stay unset in the query when the
// user leaves them out.
struct ListArgs {
  std::string group;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
  bool desc = false;
};

// The date part of an RFC 3339 time; empty when the text is shorter or a
// character runs across the tenth byte.
std::string created_cell(const std::optional<std::string>& t) {
  if (!t || t->size() < 10) return "";
  // A byte of the form 10xxxxxx continues a UTF-8 character, so cutting before it would split that
  // character. In 2024-05-01T08:00:00Z the byte at index 10 is T (0x54), which masks to 0x40, so
  // the text passes and 2024-05-01 is returned.
  if (t->size() > 10 && (static_cast<unsigned char>((*t)[10]) & 0xC0) == 0x80) return "";
  return t->substr(0, 10);
}

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  api::ListMissionsQuery q;
  // The page is fixed, as the command has no paging option of its own.
  q.page = 1;
  q.page_size = api::kPageSize;
  q.order_by = a.order_by;
  q.desc = a.desc;
  q.search = a.search;
  auto missions = api::list_missions(client, a.group, q);
  print_list<api::Missions4User>(
      ctx, missions,
      {.columns = {tui::table_column("NAME", 20), tui::table_column("PATH", 30), tui::table_column("VISIBILITY", 10),
                   tui::table_column("PINNED", 6), tui::table_column("CREATED", 12)},
       .row =
           [](const api::Missions4User& m) {
             // A missing pinned flag is shown as not pinned; a missing visibility becomes "-",
             // while a missing name or path leaves the cell blank.
             return std::vector<std::string>{
                 m.name.value_or(""), m.path.value_or(""),
                 m.visibility_level ? std::string(api::display_name(*m.visibility_level)) : "-",
                 m.pinned.value_or(false) ? "✓" : "✗", created_cell(m.created_at)};
           },
       .empty_note = "没有找到任务集\n"});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出组织下的任务集")
      .after_help_(fields({"access", "created_at", "description", "freeze", "id", "name", "path", "pinned",
                           "pinned_time", "star_time", "stared", "updated_at", "visibility_level"}))
      .arg(&ListArgs::group, opt("group", "GROUP", "组织路径").short_('g').required_())
      .arg(&ListArgs::search, opt("search", "SEARCH", "搜索关键字").short_('s'))
      .arg(&ListArgs::order_by, opt("order-by", "ORDER_BY", "排序字段"))
      .arg(&ListArgs::desc, flag("desc", "降序排列"));
}

}  // namespace quarn::cli::mission
