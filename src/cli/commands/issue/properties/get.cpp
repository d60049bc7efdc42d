// quarnctl issue properties get
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issue_properties.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::issue::properties {
namespace {

using namespace defs;

struct GetArgs {
  std::string number;
};

// The empty check comes before ctx.json(), so an issue without property values writes its note
// through ctx.err() and prints no JSON. A caller reading the JSON must accept no output at all as
// the empty result.
void run(Context& ctx, const GetArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const auto props = api::get_issue_properties(c, repo, parse_issue_number(a.number));
  if (props.empty()) {
    ctx.err().print(fmt::format("Issue #{} 没有自定义属性值\n", a.number));
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, props);
    return;
  }
  tui::Table t({tui::table_column("KEY", 20), tui::table_column("NAME", 20), tui::table_column("TYPE", 8),
                tui::table_column_flex("VALUE", 30)});
  // The four fields are optional. An absent one shows as "-", while a field that is present but
  // empty stays an empty cell, so the two can be told apart.
  for (const auto& p : props)
    tui::table_add_row(t, {p.key.value_or("-"), p.name.value_or("-"), p.type.value_or("-"), p.value.value_or("-")});
  print_table(ctx, t);
}

}  // namespace

// group.cpp declares this function by hand instead of including a header, so a rename here must be
// repeated there or the link fails.
Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("查询指定 Issue 的自定义属性值")
      .after_help_(fields_of<api::IssueProperty>())
      .arg(&GetArgs::number, number_pos());
}

}  // namespace quarn::cli::issue::properties
