// quarnctl issue comment
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/client/special.h"
#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/attachment.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit.h"
#include "core/git.h"
#include "tui/concurrent.h"
#include "util/fs.h"

namespace quarn::api {
struct IssueComment;
}  // namespace quarn::api

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct CommentArgs {
  std::string number;
  std::optional<std::int64_t> view;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool edit_last = false;
  std::optional<std::int64_t> id;
  bool work_mode = false;
  std::vector<std::string> attach;
};

Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).range(ValueType::I64, INT64_MIN, INT64_MAX).allow_negative_numbers_();
}

std::string comment_body(const Context& ctx, const CommentArgs& a) {
  if (a.body) return *a.body;
  if (!a.body_file) throw Error("请通过 -b/--body 或 -F/--body-file 提供评论正文");
  if (*a.body_file == "-") {
    try {
      return ctx.in().read_all();
    } catch (const std::exception& e) {
      throw Error::wrap("从 stdin 读 body 失败", e);
    }
  }
  try {
    return read_input(ctx, std::filesystem::path(*a.body_file));
  } catch (const Error& e) {
    throw Error(fmt::format("读取 body-file 失败: {}", *a.body_file), e.causes());
  }
}

void print_comment(const Context& ctx, const api::IssueComment& cm) {
  std::string out = fmt::format("作者: {}\n创建时间: {}\n更新时间: {}\n",
                                cm.author ? shared::issue_user_display_name(*cm.author) : std::string("-"),
                                cm.created_at.value_or("-"), cm.updated_at.value_or("-"));
  if (cm.body && !cm.body->empty()) out += "\n" + *cm.body + "\n";
  out += shared::status_checks_text(cm.statuses, "", true);
  ctx.out().print(out);
}

void run(Context& ctx, const CommentArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_issue_number(a.number);
  const std::string page = fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, a.number);
  if (a.view) {
    const auto cm = api::get_issue_comment(c, repo, n, *a.view);
    if (ctx.json()) core::print_json(ctx, cm);
    else print_comment(ctx, cm);
    return;
  }
  std::string body = comment_body(ctx, a);
  auto edited = [&](const std::string& id) {
    ctx.err().print(fmt::format("✓ 已编辑 Issue #{} 上的评论 (id={})\n", a.number, id));
    ctx.out().print(page);
  };
  if (a.id) {
    if (!a.attach.empty()) throw Error("--id 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）");
    (void)api::update_issue_comment(c, repo, n, *a.id, api::UpdateCommentBody{.body = body});
    edited(std::to_string(*a.id));
    return;
  }
  if (a.edit_last) {
    if (!a.attach.empty()) throw Error("--edit-last 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）");
    std::optional<api::User> me;
    std::optional<std::vector<api::IssueComment>> comments;
    auto got = tui::map_concurrent(std::vector<int>{0, 1}, 2, [&](int job) {
      if (job == 0) me = api::get_current_user(c);
      else comments = api::list_issue_comments(c, repo, n, api::ListIssueCommentsQuery{});
    });
    for (auto& g : got)
      if (!g) std::rethrow_exception(g.error());
    const api::IssueComment* last = nullptr;
    for (const auto& cm : *comments) {
      if (!shared::comment_by_user(me->username, cm)) continue;
      if (!last || cm.created_at.value_or("") >= last->created_at.value_or("")) last = &cm;
    }
    if (!last) throw Error(fmt::format("没有找到当前用户（{}）的评论可编辑", me->username));
    const std::string id = last->id.value_or("");
    std::int64_t cid = 0;
    try {
      cid = parse_issue_number(id);
    } catch (const Error& e) {
      throw Error(fmt::format("评论 ID 不是合法 i64: {}", id), {e.message()});
    }
    (void)api::update_issue_comment(c, repo, n, cid, api::UpdateCommentBody{.body = body});
    edited(id);
    return;
  }
  if (!a.attach.empty()) {
    const auto prepared = prepare_issue_attachments(a.attach);
    std::vector<UploadPair> pairs;
    for (const auto& p : prepared) {
      ctx.err().print(fmt::format("⬆ 申请上传 URL: {} ({} bytes)\n", p.name, p.size));
      auto grant = p.is_image ? api::request_comment_image_upload_url(c, repo, n, upload_url_body_for(p))
                              : api::request_comment_file_upload_url(c, repo, n, upload_url_body_for(p));
      pairs.push_back({p, std::move(grant)});
    }
    const auto links = upload_all(ctx, c.raw_client, pairs, kCommentUploadConcurrency);
    body = shared::append_text_block(body, fmt::format("{}", fmt::join(links, "\n")));
  }
  api::CreateCommentBody req{.body = body};
  if (a.work_mode) req.work_mode = true;
  const auto created = api::create_issue_comment(c, repo, n, req);
  ctx.err().print(fmt::format("✓ 已在 Issue #{} 上发表评论 (id={})\n", a.number, created.id.value_or("-")));
  ctx.out().print(page);
}

}  // namespace

Command comment_command() {
  return Cmd<CommentArgs>("comment", run)
      .about_("添加、查看或编辑评论")
      .after_help_(fields_of<api::IssueComment>())
      .arg(&CommentArgs::number, number_pos())
      .arg(&CommentArgs::view, i64_opt("view", "view", "COMMENT_ID", "查看指定 ID 的评论")
                                   .conflicts({"body", "body_file", "edit_last", "id", "attach"}))
      .arg(&CommentArgs::body,
           opt("body", "body", "BODY", "评论正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
      .arg(&CommentArgs::body_file,
           opt("body_file", "body-file", "FILE", "从文件读评论正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
      .arg(&CommentArgs::edit_last,
           flag("edit_last", "edit-last", "编辑当前用户在该 Issue 上的最近一条评论（找不到则报错）").conflicts({"id"}))
      .arg(&CommentArgs::id, i64_opt("id", "id", "COMMENT_ID", "编辑指定 ID 的评论；与 --edit-last 互斥"))
      .arg(&CommentArgs::work_mode,
           flag("work_mode", "work-mode",
                "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）")
               .conflicts({"view", "edit_last", "id"}))
      .arg(&CommentArgs::attach,
           csv_list("attach", "attach", "FILE",
                    "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 "
                    "仅在新增评论模式下生效（--edit-last / --id 模式不支持，编辑已存在评论加附件场景罕见）。")
               .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::issue
