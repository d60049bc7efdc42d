// quarnctl repo asset list
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/repo_parts.h"
#include "api/records/enums.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::asset {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> repo;
  // Cuts the one answer the endpoint gives; not a page count, so it keeps the full unsigned range.
  std::optional<std::uint64_t> limit;
};

void run(Context& ctx, const ListArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto assets = api::list_repo_assets(ctx.client(), repo);
  // An empty answer is a note in table mode (a limit of 0 on a non-empty one
  // still prints the header); JSON mode always prints the list, "[]" when empty.
  if (assets.empty() && !ctx.json()) {
    ctx.err().print("没有资产记录\n");
    return;
  }
  if (a.limit && assets.size() >= *a.limit) assets.resize(static_cast<std::size_t>(*a.limit));
  if (ctx.json()) {
    core::print_json(ctx, assets);
    return;
  }
  tui::Table table({tui::table_column("ID", 12), tui::table_column("类型", 14), tui::table_column("大小", 10),
                    tui::table_column("路径", 35)});
  for (const auto& r : assets)
    tui::table_add_row(table, {text_or(r.id), r.record_type ? std::string(api::display_name(*r.record_type)) : "-",
                               core::format_size(r.size_in_byte.value_or(0)), text_or(r.path)});
  print_table(ctx, table);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出仓库资产")
      .after_help_(fields_of<api::AssetRecords>())
      .arg(&ListArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&ListArgs::limit, opt("limit", "LIMIT", "最大列出数量").short_('L').range(ValueType::U64, 0, UINT64_MAX));
}

}  // namespace quarn::cli::repo::asset
