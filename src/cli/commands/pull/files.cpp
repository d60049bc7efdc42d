// quarnctl pr files
#include <string>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Fetches the changed files of one pull request and shows them as JSON or as a table with a
// line-count summary. An empty result ends the command with a message before the JSON choice is
// looked at. The summary goes to ctx.err(), apart from the table itself.
struct FilesArgs {
  std::string number;
};

// A missing or empty status becomes "-", and a word outside the five known ones passes through
// unchanged. JSON output does not go through this mapping, so it keeps "add" where the table says
// "added".
std::string status_word(const std::optional<std::string>& s) {
  if (!s || s->empty()) return "-";
  if (*s == "add") return "added";
  if (*s == "modify") return "modified";
  if (*s == "delete") return "deleted";
  if (*s == "rename") return "renamed";
  if (*s == "copy") return "copied";
  return *s;
}

void run(Context& ctx, const FilesArgs& a) {
  const auto& client = ctx.client();
  auto list = api::list_pull_files(client, client.repo, a.number);
  if (list.empty()) {
    ctx.err().print(fmt::format("PR #{} 没有改动文件\n", a.number));
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  // Missing counts add 0 to the totals: additions of 5, none and 2 give +7. The rows below receive
  // the optional itself, so prefixed_count can still tell a missing count from 0.
  std::int64_t add = 0, del = 0;
  for (const auto& f : list) {
    add += f.additions.value_or(0);
    del += f.deletions.value_or(0);
  }
  ctx.err().print(fmt::format("\nShowing {} files in PR #{} (+{} −{})\n\n", list.size(), a.number, add, del));
  tui::Table t({tui::table_column("STATUS", 8), tui::table_column("+", 6), tui::table_column("−", 6),
                tui::table_column_flex("PATH", 30)});
  for (const auto& f : list)
    tui::table_add_row(t, {status_word(f.status), prefixed_count(f.additions, "+"), prefixed_count(f.deletions, "−"),
                           f.filename.value_or("-")});
  print_table(ctx, t);
}

}  // namespace

Command files_command() {
  return Cmd<FilesArgs>("files", run)
      .section_("inspect", 3)
      .about_("列出 PR 改动的文件")
      .after_help_(fields_of<api::PullFile>())
      .arg(&FilesArgs::number, number_pos());
}

}  // namespace quarn::cli::pull
