// quarnctl workspace start
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct StartArgs {
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  bool open = false;
};

}  // namespace

Command start_command() {
  return Cmd<StartArgs>("start")
      .about_("启动工作区")
      .after_help_(fields({"buildLogUrl", "message", "sn", "url"}))
      .arg(&StartArgs::branch, opt("branch", "branch", "BRANCH", "分支名").short_('b'))
      .arg(&StartArgs::tag, opt("tag", "tag", "TAG", "Tag 名称").short_('t'))
      .arg(&StartArgs::open, flag("open", "open", "自动在浏览器中打开"));
}

}  // namespace quarn::cli::workspace
