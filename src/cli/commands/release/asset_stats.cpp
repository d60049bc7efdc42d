// quarnctl release asset-stats
#include <cstdint>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::release {
namespace {

// Adds up attachment sizes over one page of up to 100 releases. JSON mode prints the fetched
// releases as they are, including those without attachments; otherwise a table shows the releases
// that have some, followed by the total.
void run(Context& ctx, const NoArgs&) {
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  api::PageQuery q;
  q.page = 1;
  q.page_size = 100;
  auto releases = api::list_releases(c, repo, q);
  if (ctx.json()) {
    core::print_json(ctx, releases);
    return;
  }
  tui::Table t({tui::table_column("Name", 15), tui::table_column("TAG NAME", 15), tui::table_column("ASSET SIZE", 20),
                tui::table_column("PUBLISHED", 25)});
  std::int64_t total = 0;
  for (const auto& r : releases) {
    // A release without attachments gets no row and adds nothing to the total.
    if (asset_count(r) == 0) continue;
    std::int64_t size = assets_size(r);
    total += size;
    tui::table_add_row(t, {r.name.value_or(""), r.tag_name.value_or(""), core::format_size(size),
                           r.published_at ? core::format_timestamp(*r.published_at) : std::string("-")});
  }
  print_table(ctx, t);
  // The total is printed twice, as the raw number and in readable form, and it covers just the
  // rows shown.
  ctx.out().print("Total Size: {} ({})\n", total, core::format_size(total));
}

}  // namespace

// --json prints the releases themselves, hence their field list.
Command asset_stats_command() {
  return Cmd<NoArgs>("asset-stats", run)
      .section_("asset", 2)
      .about_("统计 Release 附件大小")
      .after_help_(defs::fields_of<api::Release>());
}

}  // namespace quarn::cli::release
