// quarnctl asset stats
#include <cstdint>

#include <fmt/format.h>

#include "api/client/special.h"
#include "cli/commands/asset/listing.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::asset {
namespace {

void run(Context& ctx, const NoArgs&) {
  const auto& c = ctx.client();
  auto commits = api::list_all_commits(c, c.repo);
  // lists[i] holds the attachments of commits[i]; both loops below depend on this pairing, so
  // neither vector may be filtered or sorted alone.
  auto lists = list_assets_of(c, commits);
  if (ctx.json()) {
    json::Array entries;
    for (std::size_t i = 0; i < commits.size(); ++i) {
      // Commits without attachments are left out of the JSON, just as they add no row to the
      // table.
      if (lists[i].empty()) continue;
      json::Object o;
      // A commit without a SHA keeps its key with a null value, so each entry has the same shape.
      o["sha"] = commits[i].sha ? json::Value(*commits[i].sha) : json::Value(nullptr);
      o["assets"] = json::to_value(lists[i]);
      entries.push_back(json::Value(std::move(o)));
    }
    core::print_json(ctx, json::Value(std::move(entries)));
    return;
  }
  tui::Table t({tui::table_column("SHA", 12), tui::table_column("ASSET NAME", 30), tui::table_column("SIZE", 15),
                tui::table_column("CREATED", 25)});
  // Raw bytes are summed and formatted once at the end, so the total does not inherit the rounding
  // of the rows.
  std::int64_t total = 0;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    // Cut to the 12 characters of the SHA column; substr also accepts shorter text.
    std::string sha = commits[i].sha.value_or("").substr(0, 12);
    for (const auto& x : lists[i]) {
      tui::table_add_row(t, {sha, x.name.value_or(""), core::format_size(x.size_in_byte.value_or(0)),
                             core::format_timestamp(x.created_at.value_or(""))});
      total += x.size_in_byte.value_or(0);
    }
  }
  print_table(ctx, t);
  ctx.out().print("Total Size: {}\n", core::format_size(total));
}

}  // namespace

Command stats_command() { return Cmd<NoArgs>("stats", run).about_("统计仓库所有 Commit 附件大小"); }

}  // namespace quarn::cli::asset
