// quarnctl issue view
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看 Issue 详情")
      .after_help_(append_json_fields_help(
          {JsonFieldSection{"默认 / issue",
                            {"assignees", "author", "body", "closed_at", "comment_count", "created_at", "ended_at",
                             "invisible", "labels", "last_acted_at", "number", "priority", "properties", "started_at",
                             "state", "state_reason", "statuses", "title", "updated_at"}},
           JsonFieldSection{"comments[]",
                            {"author", "body", "created_at", "id", "reactions", "statuses", "updated_at"}}}))
      .arg(&ViewArgs::number, number_pos())
      .arg(&ViewArgs::web, flag("web", "web", "在浏览器中打开")
                               .long_help_("在浏览器中打开\n\n仅支持长参 `--web`；之前的 `-w` 短参已移除，避免与 "
                                           "`issue list -w/--wide` 语义冲突。"))
      .arg(&ViewArgs::comments, flag("comments", "comments", "追加展示 Issue 上的评论列表（不带本 flag 不拉）"));
}

}  // namespace quarn::cli::issue
