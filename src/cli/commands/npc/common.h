#pragma once
// The query options and the JSON field block shared by `npc actions`,
// `npc commits` and `npc prs`.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/commands/npc/format.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "core/output.h"

namespace quarn::cli::npc {

// Each of the three records derives from this one.
struct QueryArgs {
  std::optional<std::string> npc;
  std::optional<std::string> npc_slug;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::int64_t page = 1;
  std::int64_t limit = 20;
};

// Adds the six query options, in their help order, bound to R's QueryArgs part.
template <class R>
Cmd<R> with_query_args(Cmd<R>&& cmd) {
  // A member pointer of the base converts to one of R; Cmd<R> takes only those.
  auto in_r = []<class M>(M QueryArgs::*m) { return static_cast<M R::*>(m); };
  using defs::opt;
  return std::move(cmd)
      .arg(in_r(&QueryArgs::npc), opt("npc", "NAME", "按 NPC 角色名过滤"))
      .arg(in_r(&QueryArgs::npc_slug), opt("npc-slug", "SLUG", "按 NPC 仓库路径过滤"))
      .arg(in_r(&QueryArgs::since), opt("since", "T", "起始日期（YYYY-MM-DD）"))
      .arg(in_r(&QueryArgs::until), opt("until", "T", "结束日期（YYYY-MM-DD）"))
      .arg(in_r(&QueryArgs::page), opt("page", "N", "分页页码（默认 1）")
                                       .range(ValueType::I64, 1, INT64_MAX)
                                       .default_(default_text(DefaultConst::I64_1)))
      .arg(in_r(&QueryArgs::limit), opt("limit", "N", "每页数量（默认 20，最大 100）")
                                        .range(ValueType::I64, 1, 100)
                                        .default_(default_text(DefaultConst::I64_20)));
}

// A query of type Q holding the part all three share: the day range of
// --since/--until, the NPC and the page.
template <class Q>
Q day_query(const QueryArgs& a) {
  auto [start, end] = resolve_day_range(a);
  Q q;
  q.end_time = end;
  q.npc_name = a.npc;
  q.npc_slug = a.npc_slug;
  q.page = a.page;
  q.page_size = a.limit;
  q.start_time = start;
  return q;
}

// Prints the page as JSON with --json, or `empty_note` on standard error when
// it has no items; true when that is all there is to print.
template <class Page>
bool page_printed_plainly(Context& ctx, const Page& page, std::string_view empty_note) {
  if (ctx.json()) {
    core::print_json(ctx, page);
    return true;
  }
  if (!page.items || page.items->empty()) {
    ctx.err().print(empty_note);
    return true;
  }
  return false;
}

// The paged answer's top level, then the fields of one item.
inline std::string query_fields(std::initializer_list<const char*> items) {
  return defs::sections({{"顶层", {"items", "page", "page_size", "total"}}, {"items[]", items}});
}

}  // namespace quarn::cli::npc
