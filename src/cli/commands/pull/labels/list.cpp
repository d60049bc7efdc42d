// quarnctl pr labels list
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
// Lists the labels of one pull request as JSON or as a table of name, color and description. The
// record declared here is the one whose fields the help text lists through fields_of.
struct Label;
}  // namespace quarn::api

namespace quarn::cli::pull::labels {
namespace {

using namespace defs;

struct ListArgs {
  std::string number;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // list_pull_labels is given the number as an integer, so text that does not parse throws here,
  // before the request is made.
  const std::int64_t n = parse_i64_or_throw(a.number);
  auto labels = api::list_pull_labels(client, repo, n, api::PageQuery{});
  // JSON is handled before the empty check, so a pull request without labels still yields a JSON
  // document instead of the message below.
  if (ctx.json()) {
    core::print_json(ctx, labels);
    return;
  }
  if (labels.empty()) {
    ctx.err().print(fmt::format("PR #{} 没有标签\n", a.number));
    return;
  }
  tui::Table t({tui::table_column("NAME", 24), tui::table_column("COLOR", 10), tui::table_column("DESCRIPTION", 30)});
  for (const auto& l : labels) t.add_row({l.name.value_or(""), l.color.value_or(""), l.description.value_or("")});
  print_table(ctx, t);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出 PR 的标签")
      .after_help_(fields_of<api::Label>())
      .arg(&ListArgs::number, number_pos());
}

}  // namespace quarn::cli::pull::labels
