// quarnctl pr comment
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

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

}  // namespace

Command comment_command() {
  return Cmd<CommentArgs>("comment")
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
