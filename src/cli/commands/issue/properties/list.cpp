// quarnctl issue properties list
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issue_properties.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::api {
struct RepoProperty;
}  // namespace quarn::api

namespace quarn::cli::issue::properties {
namespace {

using namespace defs;

struct ListArgs {
  bool invisible = false;
};

// One flag picks the endpoint, and the rest is shared: the note for an empty list, the JSON form
// and the table. As in the get command, an empty list returns before the JSON branch and prints no
// JSON.
void run(Context& ctx, const ListArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Both calls must yield a common type for the conditional expression to compile, so a change to
  // the result of one has to be made to the other.
  const auto items = a.invisible ? api::list_invisible_repo_properties(c, repo, api::InvisiblePropertiesQuery{})
                                 : api::list_repo_properties(c, repo);
  if (items.empty()) {
    ctx.err().print(fmt::format("{} 没有{}的自定义属性\n", repo, a.invisible ? "不可见" : "可见"));
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, items);
    return;
  }
  tui::Table t({tui::table_column("KEY", 20), tui::table_column_flex("NAME", 20), tui::table_column("TYPE", 8),
                tui::table_column("VISIBLE", 8)});
  // visible is an optional bool with three outcomes: "true", "false", and "-" when the field is
  // absent. Testing the optional before reading it keeps a missing value from showing as "false".
  for (const auto& d : items)
    tui::table_add_row(t, {d.key.value_or("-"), d.name.value_or("-"), d.type.value_or("-"),
                           d.visible ? (*d.visible ? "true" : "false") : "-"});
  print_table(ctx, t);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出仓库定义的自定义属性 schema（默认可见，加 `--invisible` 看不可见）")
      .after_help_(fields_of<api::RepoProperty>())
      .arg(&ListArgs::invisible, flag("invisible", "改查不可见属性（默认查可见的）"));
}

}  // namespace quarn::cli::issue::properties
