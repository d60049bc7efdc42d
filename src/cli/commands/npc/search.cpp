// quarnctl npc search
#include <cstdint>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/ops/knowledge.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "core/output.h"

namespace quarn::cli::npc {
namespace {

using namespace defs;

// The initial limit repeats the default declared on the option below; keep the two equal.
struct SearchArgs {
  std::string keyword;
  std::int64_t limit = 20;
};

// Makes a single request and leaves the output to print_list, which gets the column layout, a
// function that builds one row, and the note for an empty result.
void run(Context& ctx, const SearchArgs& a) {
  api::SearchNpcQuery q;
  q.key = a.keyword;  // as typed, not trimmed
  // Passed on without clamping, since the 1 to 20 range is declared on the option.
  q.top_n = a.limit;
  auto hits = api::search_npc(ctx.client(), q);
  // The platform ranks the roles; the list is shown as it came.
  print_list<api::SearchNpcRes>(
      ctx, hits,
      {.columns = {tui::table_column("REPOSITORY", 30), tui::table_column("ROLE", 24),
                   tui::table_column_flex("DESCRIPTION", 32), tui::table_column("BUILDS", 8),
                   tui::table_column("PRS", 8), tui::table_column("MERGED", 8), tui::table_column("SCORE", 7)},
       .row =
           [](const api::SearchNpcRes& h) {
             // The cells must stay in column order, because nothing but position ties them
             // together. A missing slug, name or slogan gives an empty cell, while a missing score
             // gives "-". A score of 0.5 is shown as "0.500".
             return std::vector<std::string>{h.slug.value_or(""),
                                             h.name.value_or(""),
                                             h.slogan.value_or(""),
                                             core::format_optional_number(h.built_count),
                                             core::format_optional_number(h.pull_request_created_count),
                                             core::format_optional_number(h.pull_request_merged_count),
                                             h.score ? fmt::format("{:.3f}", *h.score) : "-"};
           },
       .empty_note = "没有找到匹配的 NPC 角色\n"});
}

}  // namespace

// Each argument is bound to its field by a member pointer, so no separate extraction step is
// written here. The keyword is required, so an empty field in run cannot come from leaving it out.
Command search_command() {
  return Cmd<SearchArgs>("search", run)
      .about_("搜索 NPC 角色")
      .after_help_(fields({"avatar", "built_count", "name", "pull_request_created_count", "pull_request_merged_count",
                           "score", "slogan", "slug"}))
      .arg(&SearchArgs::keyword, pos("keyword", "KEYWORD", "搜索关键词").required_())
      .arg(&SearchArgs::limit, opt("limit", "N", "最大结果数（默认 20，上限 20）")
                                   .short_('L')
                                   .range(ValueType::I64, 1, 20)
                                   .default_(default_text(DefaultConst::I64_20)));
}

}  // namespace quarn::cli::npc
