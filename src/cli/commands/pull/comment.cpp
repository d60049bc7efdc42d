// quarnctl pr comment
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/body_input.h"
#include "cli/commands/shared/comments.h"
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
// A declaration is enough here, since the type is only named as a template argument for the help
// fields.
struct PullRequestComment;
}  // namespace quarn::api

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct CommentArgs {
  std::string number;
  std::optional<std::int64_t> view;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool edit_last = false;
  bool work_mode = false;
};

// Takes one of three paths: show a comment, edit the user's latest one, or create a new one.
// Viewing returns before the body is obtained, so it never needs any text.
void run(Context& ctx, const CommentArgs& a) {
  const auto& client = ctx.client();
  const std::string& repo = client.repo;
  if (a.view) {
    auto c = api::get_pull_comment(client, repo, a.number, *a.view);
    if (ctx.json()) {
      core::print_json(ctx, c);
      return;
    }
    ctx.out().styled(shared::comment_view_text(c, /*blank_before_checks=*/false, ctx.out()));
    return;
  }
  std::string text = shared::comment_body(ctx, a.body, a.body_file);
  if (a.edit_last) {
    // The list request is handed over as a function, and the helper returns the chosen id as text.
    const std::string id_text = shared::own_latest_comment_id(
        client, [&] { return api::list_pull_comments(client, repo, a.number, api::PageQuery{}); });
    // The update call takes an integer id, so the text is converted first; if that fails, the
    // error quotes it and nothing is updated.
    auto id = parse_i64(id_text);
    if (!id) throw Error(fmt::format("评论 ID 不是合法 i64: {}", id_text));
    api::UpdatePullCommentBody b;
    b.body = std::move(text);
    api::ops::for_effect(api::update_pull_comment)(client, repo, a.number, *id, b);
    ctx.err().print(fmt::format("✓ 已编辑 PR #{} 上的评论 (id={})\n", a.number, id_text));
  } else {
    api::CreateCommentBody b;
    b.body = std::move(text);
    // Assigned just when the flag is given; otherwise the field keeps its initial state instead of
    // an explicit false.
    if (a.work_mode) b.work_mode = true;
    auto c = api::create_pull_comment(client, repo, a.number, b);
    ctx.err().print(fmt::format("✓ 已在 PR #{} 上发表评论 (id={})\n", a.number, c.id.value_or("-")));
  }
  // Reached after an edit or a new comment. The link goes to standard output and the confirmations
  // to the error stream, so a pipe receives the link alone.
  ctx.out().print(pull_web_url(client, repo, a.number) + "\n");
}

}  // namespace

// The conflicts match the branches in run: a view would ignore a body or an edit request, and an
// edit would ignore work mode, so these combinations are declared as conflicting.
Command comment_command() {
  return Cmd<CommentArgs>("comment", run)
      .section_("review", 1)
      .about_("添加、查看或编辑评论")
      .after_help_(fields_of<api::PullRequestComment>())
      .arg(&CommentArgs::number, number_pos())
      .arg(&CommentArgs::view,
           i64_opt("view", "COMMENT_ID", "查看指定 ID 的评论").conflicts({"body", "body_file", "edit_last"}))
      .arg(&CommentArgs::body, shared::comment_body_opt())
      .arg(&CommentArgs::body_file, shared::comment_body_file_opt())
      .arg(&CommentArgs::edit_last,
           flag("edit-last", "编辑当前用户在该 PR 上的最近一条评论（找不到则报错），而不是新增"))
      .arg(&CommentArgs::work_mode, flag("work-mode", kWorkModeHelp).conflicts({"view", "edit_last"}));
}

}  // namespace quarn::cli::pull
