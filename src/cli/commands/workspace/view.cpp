// quarnctl workspace view
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct ViewArgs {
  std::string sn;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看工作区详情（访问地址 + IDE 入口）")
      .after_help_(fields({"antigravity", "quarnmate", "quarnmatecn", "quarnmateweb", "cursor", "jetbrains", "jumpUrl",
                           "qoder", "remoteSsh", "ssh", "trae", "trae-cn", "vscode", "vscode-insiders", "webide",
                           "windsurf", "windsurf-next", "zed"}))
      .arg(&ViewArgs::sn, opt("sn", "sn", "SN", "流水线构建号").required_());
}

}  // namespace quarn::cli::workspace
