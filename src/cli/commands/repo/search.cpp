// quarnctl repo search
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "api/ops/repositories.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// The optional members stay empty when their options are omitted, while desc and top_n always
// carry a value into the query.
struct SearchArgs {
  std::string keyword;
  std::optional<std::string> flags;
  std::optional<std::string> flags_match;
  std::optional<std::string> order_by;
  bool desc = false;
  // The default is stated twice, here and as DefaultConst::I64_10 in the option definition; keep
  // the two equal.
  std::int64_t top_n = 10;
};

void run(Context& ctx, const SearchArgs& a) {
  api::SearchPublicReposQuery q;
  // The comma operator runs these assignments from left to right as one statement.
  q.key = a.keyword, q.flags = a.flags, q.flags_match = a.flags_match, q.order_by = a.order_by;
  q.desc = a.desc, q.topN = a.top_n;
  auto repos = api::search_public_repos(ctx.client(), q);
  // The designated initializers must stay in the order columns, row, empty_note, because C++
  // requires declaration order. The row lambda must return its cells in column order.
  print_list<api::Repos4UserBase>(
      ctx, repos,
      {.columns = {tui::table_column("PATH", 36), tui::table_column("STARS", 8), tui::table_column("FORKS", 8),
                   tui::table_column("LANG", 10), tui::table_column("DESCRIPTION", 40)},
       .row =
           [](const api::Repos4UserBase& r) {
             // The conditional covers the whole && test: the nested language is used only when
             // both levels exist, otherwise the plain field, otherwise an empty string.
             std::string lang = r.languages && r.languages->language ? *r.languages->language : r.language.value_or("");
             // A missing count is shown as 0, so the table cannot tell it from a real zero.
             return std::vector<std::string>{r.path.value_or(""), std::to_string(r.star_count.value_or(0)),
                                             std::to_string(r.fork_count.value_or(0)), lang,
                                             r.description.value_or("")};
           },
       .empty_note = "没有匹配的公仓\n"});
}

}  // namespace

Command search_command() {
  return Cmd<SearchArgs>("search", run)
      .section_("manage", 12)
      .about_("搜索公开仓库（不限当前用户拥有）")
      .after_help_(fields_of<api::Repos4UserBase>())
      .arg(&SearchArgs::keyword, pos("keyword", "KEYWORD", "搜索关键字").required_())
      .arg(&SearchArgs::flags, opt("flags", "FLAGS", "仓库类型 flags 过滤（多值逗号分隔）"))
      .arg(&SearchArgs::flags_match, opt("flags-match", "FLAGS_MATCH", "多 flags 匹配模式（如 `any` / `all`）"))
      .arg(&SearchArgs::order_by, opt("order-by", "ORDER_BY", "排序字段（默认 `last_updated_at`）"))
      .arg(&SearchArgs::desc, flag("desc", "降序排列"))
      .arg(&SearchArgs::top_n,
           i64_opt("top_n", "top", "TOP_N", "取前 N（默认 10，上限 100）", DefaultConst::I64_10).short_('n'));
}

}  // namespace quarn::cli::repo
