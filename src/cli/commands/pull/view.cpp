// quarnctl pr view
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
  bool reviews = false;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看 Pull Request 详情")
      .arg(&ViewArgs::number, number_pos())
      .arg(&ViewArgs::web, flag("web", "web", "在浏览器中打开"))
      .arg(&ViewArgs::comments, flag("comments", "comments", "追加展示 PR 上的评论列表（不带本 flag 不拉）"))
      .arg(&ViewArgs::reviews, flag("reviews", "reviews", "追加展示 PR 上的评审列表（不带本 flag 不拉）"));
}

}  // namespace quarn::cli::pull
