// quarnctl repo code-issue list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::code_issue {
namespace {

using namespace defs;

// Lists one page of source scan findings, optionally narrowed by rule and risk level. run copies
// the arguments into a query and prints the reply as JSON, as a table, or as a short note when
// nothing was found.
struct ListArgs {
  std::optional<std::string> rule;
  std::optional<std::string> risk_level;
  // Matches DefaultConst::I64_50 on --limit and the number in its help text; keep them in step.
  std::int64_t limit = 50;
  std::int64_t page = 1;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::CodeIssuesQuery q;
  q.issue_rule = a.rule;
  q.risk_level = a.risk_level;
  q.page = a.page;
  q.page_size = a.limit;
  auto data = api::list_code_issues(client, repo, q);
  // JSON is handled before the empty check, so an empty result still gives the caller a JSON
  // document rather than the note.
  if (ctx.json()) {
    core::print_json(ctx, data);
    return;
  }
  // An absent list and an empty one are treated alike. The note goes to the error stream, so
  // standard output stays empty.
  if (!data.list || data.list->empty()) {
    ctx.err().print("没有找到扫描问题\n");
    return;
  }
  tui::Table table({tui::table_column("ID", 12), tui::table_column("RISK", 8), tui::table_column("RULE", 24),
                    tui::table_column("FILE:LINE", 40), tui::table_column("AUTHOR", 16)});
  // File and line share a cell: src/a.cpp and 12 give "src/a.cpp:12", and a finding without a line
  // number ends in ":0".
  for (const auto& f : *data.list)
    tui::table_add_row(table,
                       {text_or(f.id), text_or(f.risk_level), text_or(f.rule),
                        fmt::format("{}:{}", text_or(f.file_path), f.line_no.value_or(0)), text_or(f.author_name)});
  print_table(ctx, table);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出扫描问题")
      .alias("ls")
      .after_help_(
          sections({{"顶层", {"list"}},
                    {"list[]",
                     {"author_email", "author_name", "created_at", "display_name", "file_path", "id", "line_no",
                      "occur_version", "repo_id", "revision", "risk_level", "rule", "rule_title", "tool"}}}))
      .arg(&ListArgs::rule,
           opt("rule", "RULE", "问题规则过滤（如 `critical-risk` / `LIC_CRITICAL` / `VUL_CRITICAL`）").short_('r'))
      .arg(&ListArgs::risk_level,
           opt("risk-level", "LEVEL", "严重程度过滤（info / warning / error / fatal / all）").short_('l'))
      .arg(&ListArgs::limit, i64_opt("limit", "LIMIT", "每页数量（默认 50）", DefaultConst::I64_50).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::code_issue
