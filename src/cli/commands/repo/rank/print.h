/*
 * Prints a ranking reply as JSON, as a note when the board is empty, or as a table. JSON is tested
 * first, so scripts receive the reply even when the list is missing.
 */
#pragma once
// The printer the four ranking boards share.
#include <string>

#include <fmt/format.h>

#include "api/records/repos.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::rank {

inline void print_rank_result(Context& ctx, const api::GetRankResult& result) {
  if (ctx.json()) {
    core::print_json(ctx, result);
    return;
  }
  if (!result.rank_list || result.rank_list->empty()) {
    ctx.err().print("榜单为空\n");
    return;
  }
  if (result.updated_at) ctx.out().print("更新时间：{}\n\n", *result.updated_at);
  tui::Table table({tui::table_column("RANK", 5), tui::table_column("PATH", 36), tui::table_column("STARS", 8),
                    tui::table_column("+STARS", 8), tui::table_column("FORKS", 8), tui::table_column("LANG", 10)});
  // Ranks are positions in the received order, counted from 1, so the list must not be reordered
  // before this loop.
  std::size_t rank = 0;
  for (const auto& e : *result.rank_list) {
    std::string lang;
    // The nested language wins over the plain field; with neither, the cell stays blank.
    if (e.languages && e.languages->language) lang = *e.languages->language;
    else if (e.language) lang = *e.language;
    tui::table_add_row(table, {std::to_string(++rank), text_or(e.path), num_or_0(e.star_count),
                               num_or_0(e.increase_star), num_or_0(e.fork_count), lang});
  }
  print_table(ctx, table);
}

}  // namespace quarn::cli::repo::rank
