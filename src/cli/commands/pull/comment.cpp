// quarnctl pr comment
#include <cstdint>
#include <optional>
#include <string>

#include <future>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/body_input.h"

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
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

void run(Context& ctx, const CommentArgs& a) {
  const auto& client = ctx.client();
  const std::string& repo = client.repo;
  if (a.view) {
    auto c = api::get_pull_comment(client, repo, a.number, *a.view);
    if (ctx.json()) {
      core::print_json(ctx, c);
      return;
    }
    std::string author = "-";
    if (c.author) {
      const std::string user = c.author->username.value_or("");
      const auto& nick = c.author->nickname;
      author = nick && !nick->empty() && *nick != user ? fmt::format("{} ({})", *nick, user) : user;
    }
    std::string out = fmt::format("作者: {}\n创建时间: {}\n更新时间: {}\n", author, c.created_at.value_or("-"),
                                  c.updated_at.value_or("-"));
    if (c.body && !c.body->empty()) out += fmt::format("\n{}\n", *c.body);
    ctx.out().print(out);
    render_status_checks(ctx, c.statuses, "", false);
    return;
  }
  auto text = shared::read_body(ctx, a.body, a.body_file);
  if (!text) throw Error("请通过 -b/--body 或 -F/--body-file 提供评论正文");
  if (a.edit_last) {
    auto user_f = std::async(std::launch::async, [&] { return api::get_current_user(client); });
    auto list_f = std::async(std::launch::async,
                             [&] { return api::list_pull_comments(client, repo, a.number, api::PageQuery{}); });
    user_f.wait();
    list_f.wait();
    const std::string me = user_f.get().username;
    auto comments = list_f.get();
    const api::PullRequestComment* chosen = nullptr;
    for (const auto& c : comments) {
      if (!comment_by_user(me, c)) continue;
      if (!chosen || c.created_at.value_or("") >= chosen->created_at.value_or("")) chosen = &c;
    }
    if (!chosen) throw Error(fmt::format("没有找到当前用户（{}）的评论可编辑", me));
    const std::string id_text = chosen->id.value_or("");
    auto id = parse_i64(id_text);
    if (!id) throw Error(fmt::format("评论 ID 不是合法 i64: {}", id_text));
    api::UpdatePullCommentBody b;
    b.body = *text;
    api::ops::for_effect(api::update_pull_comment)(client, repo, a.number, *id, b);
    ctx.err().print(fmt::format("✓ 已编辑 PR #{} 上的评论 (id={})\n", a.number, id_text));
  } else {
    api::CreateCommentBody b;
    b.body = *text;
    if (a.work_mode) b.work_mode = true;
    auto c = api::create_pull_comment(client, repo, a.number, b);
    ctx.err().print(fmt::format("✓ 已在 PR #{} 上发表评论 (id={})\n", a.number, c.id.value_or("-")));
  }
  ctx.out().print(pull_web_url(client, repo, a.number) + "\n");
}

}  // namespace

Command comment_command() {
  return Cmd<CommentArgs>("comment", run)
      .about_("添加、查看或编辑评论")
      .after_help_(fields_of<api::PullRequestComment>())
      .arg(&CommentArgs::number, number_pos())
      .arg(&CommentArgs::view,
           i64_opt("view", "view", "COMMENT_ID", "查看指定 ID 的评论").conflicts({"body", "body_file", "edit_last"}))
      .arg(&CommentArgs::body,
           opt("body", "body", "BODY", "评论正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
      .arg(&CommentArgs::body_file,
           opt("body_file", "body-file", "FILE", "从文件读评论正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
      .arg(&CommentArgs::edit_last,
           flag("edit_last", "edit-last", "编辑当前用户在该 PR 上的最近一条评论（找不到则报错），而不是新增"))
      .arg(&CommentArgs::work_mode, flag("work_mode", "work-mode", kWorkModeHelp).conflicts({"view", "edit_last"}));
}

}  // namespace quarn::cli::pull
