// quarnctl extension browse
#include "cli/commands/def_helpers.h"
#include "cli/commands/extension/common.h"

namespace quarn::cli::extension {
namespace {

struct BrowseArgs {
  bool refresh = false;
};

}  // namespace

Command browse_command() {
  return Cmd<BrowseArgs>("browse")
      .about_("在 registry 中以 TUI 浏览 extension（Phase 6 Task D）")
      .long_about_("全屏 TUI 浏览 registry（filter / i 安装 / r 卸载 / w 浏览器打开，Phase 6 Task D）")
      .arg(&BrowseArgs::refresh, refresh_flag());
}

}  // namespace quarn::cli::extension
