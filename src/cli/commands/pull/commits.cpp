// quarnctl pr commits
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::api {
struct Commit;
}  // namespace quarn::api

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Filled through the member pointers registered in commits_command; the 30 here matches the
// option's own default text.
struct CommitsArgs {
  std::string number;
  std::int64_t limit = 30;
};

void run(Context& ctx, const CommitsArgs& a) {
  const auto& client = ctx.client();
  api::PageQuery q;
  q.page = 1;
  // A single page is requested, so its size is also the most that can be listed: a limit of 30
  // asks for 30, while 250 is cut to 100.
  q.page_size = std::min<std::int64_t>(a.limit, 100);
  auto list = api::list_pull_commits(client, client.repo, a.number, q);
  // Tested before the JSON branch, so with no commits both modes write just this notice to the
  // error stream.
  if (list.empty()) {
    ctx.err().print(fmt::format("PR #{} 没有 commits\n", a.number));
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  // The count is what this one page returned, which may be less than the PR's total.
  ctx.err().print(fmt::format("\nShowing {} commits in PR #{}\n\n", list.size(), a.number));
  tui::Table t({tui::table_column("SHA", 8), tui::table_column("AUTHOR", 18), tui::table_column_flex("MESSAGE", 30),
                tui::table_column("DATE", 14)});
  for (const auto& c : list) {
    // Cut from what is shown, so the cut counts shown characters.
    std::string sha = c.sha && !c.sha->empty() ? prefix_chars(ctx.out().shown_line(*c.sha), 7) : "-";
    std::string author = "-";
    // The account's username wins; failing that, the name recorded in the commit itself is used,
    // and "-" stays when both are absent or empty.
    if (c.author && c.author->username && !c.author->username->empty()) author = *c.author->username;
    else if (c.commit && c.commit->author && c.commit->author->name && !c.commit->author->name->empty())
      author = *c.commit->author->name;
    std::string message = "-";
    if (c.commit && c.commit->message) {
      // A message that starts with a line break has an empty first line, so the cell keeps "-".
      auto l = first_line(*c.commit->message);
      if (!l.empty()) message = l;
    }
    std::optional<std::string> date;
    // The date comes from the commit's own author entry even when the name came from the account.
    if (c.commit && c.commit->author) date = c.commit->author->date;
    tui::table_add_row(t, {sha, author, message, core::format_relative_time(date)});
  }
  print_table(ctx, t);
}

}  // namespace

Command commits_command() {
  return Cmd<CommitsArgs>("commits", run)
      .section_("inspect", 2)
      .about_("列出 PR 包含的 commits")
      .after_help_(fields_of<api::Commit>())
      .arg(&CommitsArgs::number, number_pos())
      .arg(&CommitsArgs::limit, opt("limit", "LIMIT", "最大数量（默认 30，QUARN 上限 100）")
                                    .short_('L')
                                    .range(ValueType::U32, 0, UINT32_MAX)
                                    .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::pull
