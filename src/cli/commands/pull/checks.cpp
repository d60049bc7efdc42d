// quarnctl pr checks
#include <string>

#include <fmt/format.h>
#include <map>
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ChecksArgs {
  std::string number;
};

void run(Context& ctx, const ChecksArgs& a) {
  const auto& client = ctx.client();
  // The status request takes an integer while the argument is text, so it is converted first. A
  // failed conversion is wrapped to name the text that was typed.
  std::int64_t n = 0;
  try {
    n = parse_i64_or_throw(a.number);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("PR 编号不是合法 i64: {}", a.number), e);
  }
  auto st = api::get_pull_commit_statuses(client, client.repo, n);
  // JSON output ends here, so the summary and table below are never mixed into it.
  if (ctx.json()) {
    core::print_json(ctx, st);
    return;
  }
  // The map sorts by state, which keeps the summary order independent of the reply: success,
  // failure, success becomes "1 failure, 2 success". Entries without a state are counted under
  // "-".
  std::map<std::string, std::size_t> counts;
  // The conditional creates a new vector, a copy or an empty one, and the const reference keeps it
  // alive until run ends.
  const auto& entries = st.statuses ? *st.statuses : std::vector<api::VcsBffApiCommitStatus>{};
  for (const auto& s : entries) ++counts[s.state.value_or("-")];
  std::string summary;
  for (const auto& [state, count] : counts) {
    if (!summary.empty()) summary += ", ";
    summary += fmt::format("{} {}", count, state);
  }
  const auto& err = ctx.err();
  // Made displayable before it is cut to 7 characters, so the cut applies to the visible text. A
  // missing or empty sha becomes "-".
  const std::string sha = st.sha && !st.sha->empty() ? prefix_chars(err.shown_line(*st.sha), 7) : "-";
  // The server's state and counted states stay on the one summary line.
  ctx.err().print(fmt::format("\nPR #{} CI 状态：{}（sha={}） {}\n\n", a.number, err.shown_line(st.state.value_or("-")),
                              sha, err.shown_line(summary)));
  // The summary is already out by now, so a pull request without checks gets it and this note, but
  // no table.
  if (entries.empty()) {
    ctx.err().print("没有具体的 CI 状态检查项\n");
    return;
  }
  tui::Table t({tui::table_column("STATE", 10), tui::table_column_flex("CONTEXT", 20),
                tui::table_column_flex("DESC", 20), tui::table_column_flex("URL", 20)});
  for (const auto& s : entries)
    tui::table_add_row(
        t, {s.state.value_or("-"), s.context.value_or("-"), s.description.value_or("-"), s.target_url.value_or("-")});
  print_table(ctx, t);
}

}  // namespace

Command checks_command() {
  return Cmd<ChecksArgs>("checks", run)
      .section_("review", 4)
      .about_("列出 PR 的 CI 状态检查")
      .after_help_(append_json_fields_help(
          {{"顶层", keys_of<api::CommitStatuses>()}, {"statuses[]", keys_of<api::VcsBffApiCommitStatus>()}}))
      .arg(&ChecksArgs::number, number_pos());
}

}  // namespace quarn::cli::pull
