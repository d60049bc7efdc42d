// quarnctl pr review-comments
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
// Lists the comments that belong to one review of a pull request, a page at a time, as JSON or as
// a table. The review id is required, while page and limit go straight into the page query. JSON
// is printed before the empty check, so an empty page is still a JSON document; the message for no
// comments appears in table mode.
struct PullReviewComment;
}  // namespace quarn::api

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ReviewCommentsArgs {
  std::string number;
  std::int64_t review_id = 0;
  std::int64_t limit = 50;
  std::int64_t page = 1;
};

void run(Context& ctx, const ReviewCommentsArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_i64_or_throw(a.number);
  api::PageQuery q;
  q.page = a.page;
  q.page_size = a.limit;
  auto list = api::list_pull_review_comments(client, repo, n, a.review_id, q);
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  if (list.empty()) {
    ctx.err().print(fmt::format("PR #{} review {} 没有评论\n", a.number, a.review_id));
    return;
  }
  tui::Table t({tui::table_column("ID", 12), tui::table_column("AUTHOR", 16), tui::table_column("PATH:LINE", 36),
                tui::table_column("BODY", 50)});
  // A comment without a path leaves the location cell empty, and a missing author or username
  // leaves the author cell empty. Just the first line of the body is shown, which keeps a comment
  // to one table row.
  for (const auto& c : list) {
    std::string where;
    if (c.path) {
      // The end line wins over the start line: start 10 and end 14 on a.cpp give "a.cpp:14", and
      // start 10 alone gives "a.cpp:10". With neither, or with a chosen value below 1, the path
      // stands alone.
      const std::int64_t line = c.end_line ? *c.end_line : c.start_line.value_or(0);
      where = line < 1 ? *c.path : fmt::format("{}:{}", *c.path, line);
    }
    std::string author = c.author && c.author->username ? *c.author->username : "";
    tui::table_add_row(t, {c.id.value_or(""), author, where, first_line(c.body.value_or(""))});
  }
  print_table(ctx, t);
}

}  // namespace

// The defaults for limit and page appear both here and as field initializers (50 and 1), so change
// them together.
Command review_comments_command() {
  return Cmd<ReviewCommentsArgs>("review-comments", run)
      .section_("review", 3)
      .about_("列出 PR review 下的评论（行级 + 整体）")
      .after_help_(fields_of<api::PullReviewComment>())
      .arg(&ReviewCommentsArgs::number, number_pos())
      .arg(&ReviewCommentsArgs::review_id, i64_opt("review-id", "ID", "Review ID").required_())
      .arg(&ReviewCommentsArgs::limit,
           i64_opt("limit", "LIMIT", "每页数量（默认 50）").short_('L').default_(default_text(DefaultConst::I64_50)))
      .arg(&ReviewCommentsArgs::page,
           i64_opt("page", "PAGE", "页码（默认 1）").default_(default_text(DefaultConst::I64_1)));
}

}  // namespace quarn::cli::pull
