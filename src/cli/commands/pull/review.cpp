// quarnctl pr review
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/body_input.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Submits a review on a pull request or replies to an existing one. The handler first settles the
// action, then reads and checks the body, and then takes one of two request paths depending on
// whether an event was chosen. Both paths end by printing the web address to ctx.out(), with the
// confirmation going to ctx.err().
struct ReviewArgs {
  std::string number;
  bool approve = false;
  bool request_changes = false;
  bool comment = false;
  std::optional<std::int64_t> reply_to;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool work_mode = false;
};

void run(Context& ctx, const ReviewArgs& a) {
  const auto& client = ctx.client();
  std::optional<std::string> event;
  // After this chain either event is set or reply_to holds a value, which the else branch below
  // relies on when it dereferences reply_to. The check precedes read_body, so a call without an
  // action fails before a file or stdin is read.
  if (a.approve) event = "approve";
  else if (a.request_changes) event = "request_changes";
  else if (a.comment) event = "comment";
  else if (!a.reply_to) throw Error("请指定评审动作：--approve / --request-changes / --comment / --reply-to <ID>");
  std::string body = shared::read_body(ctx, a.body, a.body_file).value_or("");
  // Work mode trims before testing, so a body of spaces is refused even with --approve. The check
  // below tests the raw text: without work mode a body of spaces passes it, and --approve needs no
  // body at all.
  if (a.work_mode && util::trim_unicode_space(body).empty())
    throw Error("启用 --work-mode 时必须提供非空 body，并在正文中 @ NPC：用 -b \"...\" 或 -F <FILE>");
  if (!a.approve && body.empty())
    throw Error("当前评审模式必须提供 body：用 -b \"...\" 或 -F <FILE>（`-F -` 从 stdin 读）");
  // The body is moved inside both branches, so it must not be used after this point.
  if (event) {
    api::CreatePullReviewBody b;
    b.body = std::move(body);
    b.event = *event;
    if (a.work_mode) b.work_mode = true;
    api::create_pull_review(client, client.repo, a.number, b);
    ctx.err().print(fmt::format("✓ 已提交 PR #{} 评审（event={}）\n", a.number, *event));
  } else {
    // The reply call takes an integer number where the review call takes the text as typed, so
    // parsing happens on this path alone. The wrapper adds the offending input to the parse error.
    std::int64_t n = 0;
    try {
      n = parse_i64_or_throw(a.number);
    } catch (const Error& e) {
      throw Error::wrap(fmt::format("PR 编号不是合法 i64: {}", a.number), e);
    }
    api::ReplyPullReviewBody b;
    b.body = std::move(body);
    if (a.work_mode) b.work_mode = true;
    api::ops::for_effect(api::reply_pull_review)(client, client.repo, n, *a.reply_to, b);
    ctx.err().print(fmt::format("✓ 已回复 PR #{} 评审 (review_id={})\n", a.number, *a.reply_to));
  }
  ctx.out().print(pull_web_url(client, client.repo, a.number) + "\n");
}

}  // namespace

// The four actions exclude one another through conflicts(), which uses underscore ids such as
// `reply_to`. A new action needs its id in each of the other lists as well as a place in the
// handler's chain.
Command review_command() {
  return Cmd<ReviewArgs>("review", run)
      .section_("review", 2)
      .about_("提交 PR 评审 / 回复评审")
      .arg(&ReviewArgs::number, number_pos())
      .arg(
          &ReviewArgs::approve,
          flag("approve", "批准 PR（event=approve）").short_('a').conflicts({"request_changes", "comment", "reply_to"}))
      .arg(&ReviewArgs::request_changes,
           flag("request-changes", "请求修改（`event=request_changes`）；必须配合 `-b/-F` 传 body")
               .short_('r')
               .conflicts({"approve", "comment", "reply_to"}))
      .arg(&ReviewArgs::comment, flag("comment", "仅评论（event=comment，不影响 PR 状态）；必须配合 `-b/-F` 传 body")
                                     .short_('c')
                                     .conflicts({"approve", "request_changes", "reply_to"}))
      .arg(&ReviewArgs::reply_to,
           i64_opt("reply-to", "REVIEW_ID", "回复某条已有评审（按 review id）；必须配合 `-b/-F` 传 body")
               .conflicts({"approve", "request_changes", "comment"}))
      .arg(&ReviewArgs::body,
           opt("body", "BODY", "评审正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
      .arg(&ReviewArgs::body_file,
           opt("body-file", "FILE", "从文件读评审正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
      .arg(&ReviewArgs::work_mode, flag("work-mode", kWorkModeHelp));
}

}  // namespace quarn::cli::pull
