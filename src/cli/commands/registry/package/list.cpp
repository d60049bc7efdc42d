// quarnctl registry package list
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/registry_packages.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Lists the packages of one type in a registry, optionally filtered by name and ordered. The
// options become a query for a single page, and the result goes to print_list with the columns, a
// row builder and a note for an empty result. The help text takes its field list from the same
// record type.
struct Package;
}

namespace quarn::cli::registry::package {
namespace {

using namespace defs;

struct ListArgs {
  std::string pkg_type;
  std::string registry;
  std::optional<std::string> name;
  std::optional<std::string> ordering;
};

// A count the platform left out shows as 0, so an absent value and a real zero look alike in the
// table.
std::string count_cell(const std::optional<std::int64_t>& n) { return std::to_string(n.value_or(0)); }

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  // The first page only: a registry's package list is shown as one screen.
  api::PackageListQuery query;
  query.type = a.pkg_type;
  query.page = 1;
  query.page_size = api::kPageSize;
  // Ordering and name are copied as optionals: one not given stays unset in the query instead of
  // becoming empty text.
  query.ordering = a.ordering;
  query.name = a.name;
  auto packages = api::list_packages(client, a.registry, query);
  print_list<api::Package>(
      ctx, packages,
      {.columns = {tui::table_column("NAME", 25), tui::table_column("TAGS", 6), tui::table_column("PULLS", 8),
                   tui::table_column("RECENT", 8), tui::table_column("LAST PUSH", 20)},
       .row =
           [](const api::Package& p) {
             // The cells must follow the column order above, five for five. A missing name gives a
             // blank cell, a missing last pusher a dash.
             return std::vector<std::string>{p.name.value_or(""), count_cell(p.count), count_cell(p.pull_count),
                                             count_cell(p.recent_pull_count),
                                             p.last_pusher ? api::fmt_last_pusher_debug(*p.last_pusher) : "-"};
           },
       .empty_note = "没有找到制品\n",
       .summary = {}});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出制品")
      .after_help_(fields_of<api::Package>())
      .arg(&ListArgs::pkg_type, pkg_type_pos())
      .arg(&ListArgs::registry, registry_opt())
      .arg(&ListArgs::name, opt("name", "NAME", "按名称搜索").short_('n'))
      .arg(&ListArgs::ordering, opt("ordering", "order", "ORDERING", "排序方式"));
}

}  // namespace quarn::cli::registry::package
