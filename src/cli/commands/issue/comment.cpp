// quarnctl issue comment
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"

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

}  // namespace

Command comment_command() {
  return Cmd<CommentArgs>("comment")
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
