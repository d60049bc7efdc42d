// quarnctl issue comment
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/client/special.h"
#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "cli/commands/issue/attachment.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/body_input.h"
#include "cli/commands/shared/comments.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"

namespace quarn::api {
struct IssueComment;
}  // namespace quarn::api

namespace quarn::cli::issue {
namespace {

using namespace defs;

// The fields select one of four modes, tested by run in this order: view, id, edit_last, and
// otherwise a new comment. work_mode and attach have an effect only in the last one.
struct CommentArgs {
  // Kept as typed. run parses it for the API calls but prints this text in the messages and the
  // page address.
  std::string number;
  std::optional<std::int64_t> view;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool edit_last = false;
  std::optional<std::int64_t> id;
  bool work_mode = false;
  std::vector<std::string> attach;
};

void run(Context& ctx, const CommentArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Parsed ahead of every request, so `12a` ends the command before anything has been read or
  // posted.
  const std::int64_t n = parse_issue_number(a.number);
  const std::string page = fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, a.number);
  // Comes before the body is obtained, so viewing a comment needs no text. This mode returns
  // without printing the page address.
  if (a.view) {
    const auto cm = api::get_issue_comment(c, repo, n, *a.view);
    if (ctx.json()) core::print_json(ctx, cm);
    else ctx.out().styled(shared::comment_view_text(cm, /*blank_before_checks=*/true, ctx.out()));
    return;
  }
  std::string body = shared::comment_body(ctx, a.body, a.body_file);
  // Shared by both edit modes. It takes the id as text because one mode has a number and the other
  // the string found in the comment list.
  auto edited = [&](const std::string& id) {
    ctx.err().print(fmt::format("✓ 已编辑 Issue #{} 上的评论 (id={})\n", a.number, id));
    ctx.out().print(page);
  };
  if (a.id) {
    // The parser lets --id and --attach through together, so the combination is refused here,
    // before the comment is changed.
    if (!a.attach.empty()) throw Error("--id 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）");
    api::ops::for_effect(api::update_issue_comment)(c, repo, n, *a.id, api::UpdateCommentBody{.body = std::move(body)});
    edited(std::to_string(*a.id));
    return;
  }
  if (a.edit_last) {
    if (!a.attach.empty()) throw Error("--edit-last 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）");
    // The listing is passed as a callable, which leaves the helper to decide when to fetch it; the
    // helper's result is the id as text.
    const std::string id = shared::own_latest_comment_id(
        c, [&] { return api::list_issue_comments(c, repo, n, api::ListIssueCommentsQuery{}); });
    std::int64_t cid = 0;
    try {
      // The id is text but the update call takes an integer. The issue number parser serves for
      // any signed 64-bit decimal, and its error is wrapped because on its own `invalid digit
      // found in string` would not say that a comment id was meant.
      cid = parse_issue_number(id);
    } catch (const Error& e) {
      throw Error(fmt::format("评论 ID 不是合法 i64: {}", id), {e.message()});
    }
    api::ops::for_effect(api::update_issue_comment)(c, repo, n, cid, api::UpdateCommentBody{.body = std::move(body)});
    edited(id);
    return;
  }
  if (!a.attach.empty()) {
    // All files are checked before the first grant is requested, so one bad path means no upload
    // addresses are asked for.
    const auto prepared = prepare_issue_attachments(a.attach);
    std::vector<UploadPair> pairs;
    for (const auto& p : prepared) {
      ctx.err().print(fmt::format("⬆ 申请上传 URL: {} ({} bytes)\n", p.name, p.size));
      // Images and other files have separate grant calls, chosen by the extension test in
      // content_kind_for. Grants are requested one at a time; only the uploads that follow run
      // concurrently.
      auto grant = p.is_image ? api::request_comment_image_upload_url(c, repo, n, upload_url_body_for(p))
                              : api::request_comment_file_upload_url(c, repo, n, upload_url_body_for(p));
      pairs.push_back({p, std::move(grant)});
    }
    // The raw client is used because storage must not receive the platform's token. Any failure
    // throws here, so a comment is never posted with only some of its links.
    const auto links = upload_all(ctx, c.raw_client, pairs, kCommentUploadConcurrency);
    // Links come back in pair order, which here is the order the files were given, one link per
    // line.
    body = shared::append_text_block(body, fmt::format("{}", fmt::join(links, "\n")));
  }
  // Moved, not copied: a body from a large file is held once.
  api::CreateCommentBody req{.body = std::move(body)};
  // Set only on request; otherwise the field keeps its default in the request body.
  if (a.work_mode) req.work_mode = true;
  const auto created = api::create_issue_comment(c, repo, n, req);
  ctx.err().print(fmt::format("✓ 已在 Issue #{} 上发表评论 (id={})\n", a.number, created.id.value_or("-")));
  ctx.out().print(page);
}

}  // namespace

// The names in conflicts() are argument ids with underscores, such as `body_file`, not the
// hyphenated option names. --view excludes every argument that supplies text or picks another
// mode, whereas --id with --attach is left for run to refuse.
Command comment_command() {
  return Cmd<CommentArgs>("comment", run)
      .section_("collab", 2)
      .about_("添加、查看或编辑评论")
      .after_help_(fields_of<api::IssueComment>())
      .arg(&CommentArgs::number, number_pos())
      .arg(&CommentArgs::view, i64_opt("view", "COMMENT_ID", "查看指定 ID 的评论")
                                   .conflicts({"body", "body_file", "edit_last", "id", "attach"}))
      .arg(&CommentArgs::body, shared::comment_body_opt())
      .arg(&CommentArgs::body_file, shared::comment_body_file_opt())
      .arg(&CommentArgs::edit_last,
           flag("edit-last", "编辑当前用户在该 Issue 上的最近一条评论（找不到则报错）").conflicts({"id"}))
      .arg(&CommentArgs::id, i64_opt("id", "COMMENT_ID", "编辑指定 ID 的评论；与 --edit-last 互斥"))
      .arg(&CommentArgs::work_mode,
           flag("work-mode",
                "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）")
               .conflicts({"view", "edit_last", "id"}))
      .arg(&CommentArgs::attach,
           csv_list("attach", "FILE",
                    "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 "
                    "仅在新增评论模式下生效（--edit-last / --id 模式不支持，编辑已存在评论加附件场景罕见）。")
               .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::issue
