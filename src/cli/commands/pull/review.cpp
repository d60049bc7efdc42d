// quarnctl pr review
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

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

}  // namespace

Command review_command() {
  return Cmd<ReviewArgs>("review")
      .about_("提交 PR 评审 / 回复评审")
      .arg(&ReviewArgs::number, number_pos())
      .arg(&ReviewArgs::approve, flag("approve", "approve", "批准 PR（event=approve）")
                                     .short_('a')
                                     .conflicts({"request_changes", "comment", "reply_to"}))
      .arg(&ReviewArgs::request_changes,
           flag("request_changes", "request-changes", "请求修改（`event=request_changes`）；必须配合 `-b/-F` 传 body")
               .short_('r')
               .conflicts({"approve", "comment", "reply_to"}))
      .arg(&ReviewArgs::comment,
           flag("comment", "comment", "仅评论（event=comment，不影响 PR 状态）；必须配合 `-b/-F` 传 body")
               .short_('c')
               .conflicts({"approve", "request_changes", "reply_to"}))
      .arg(&ReviewArgs::reply_to,
           i64_opt("reply_to", "reply-to", "REVIEW_ID", "回复某条已有评审（按 review id）；必须配合 `-b/-F` 传 body")
               .conflicts({"approve", "request_changes", "comment"}))
      .arg(&ReviewArgs::body,
           opt("body", "body", "BODY", "评审正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
      .arg(&ReviewArgs::body_file,
           opt("body_file", "body-file", "FILE", "从文件读评审正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
      .arg(&ReviewArgs::work_mode, flag("work_mode", "work-mode", kWorkModeHelp));
}

}  // namespace quarn::cli::pull
