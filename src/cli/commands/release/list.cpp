// quarnctl release list
#include <cstdint>

#include "api/ops/releases.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Wider than the 32-bit range the parser accepts, so any accepted limit fits without wrapping.
struct ListArgs {
  std::int64_t limit = 30;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  api::PageQuery q;
  // The limit is used as the page size of page 1, and no second page is asked for here.
  q.page = 1;
  q.page_size = a.limit;
  auto releases = api::list_releases(c, repo, q);
  // An empty result prints a note on the error stream and returns before print_list, leaving
  // standard output empty.
  if (releases.empty()) {
    ctx.err().print("没有找到 Release\n");
    return;
  }
  // The row has to yield its cells in the order of the columns, six of each. Adding a column means
  // changing both lists.
  print_list<api::Release>(
      ctx, releases,
      {.columns = {tui::table_column("NAME", 18), tui::table_column("TAG", 18), tui::table_column("TYPE", 12),
                   tui::table_column("ASSETS", 8), tui::table_column("SIZE", 10), tui::table_column("PUBLISHED", 25)},
       .row = [](const api::Release& r) {
         // Just the first word fits the cell: a draft that is also a prerelease shows "Draft". The
         // unpainted words are used because the cell takes its painter separately.
         auto words = status_word_texts(r);
         // The sum is 0 without assets or when none carries a size; the cell then shows "-".
         std::int64_t size = assets_size(r);
         return std::vector<tui::Cell>{r.name.value_or(""),
                                       r.tag_name.value_or(""),
                                       tui::Cell(words.empty() ? std::string() : words.front(), paint_status_word),
                                       std::to_string(asset_count(r)),
                                       size > 0 ? core::format_size(size) : std::string("-"),
                                       core::format_timestamp(r.published_at.value_or(""))};
       }});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出 Release")
      .after_help_(fields_of<api::Release>())
      .arg(&ListArgs::limit, opt("limit", "INT", "最多返回多少条记录")
                                 .short_('n')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::release
