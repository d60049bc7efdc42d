// quarnctl extension install
#include "cli/extension/install.h"
#include <optional>
#include <string>
#include "cli/extension/listing.h"
#include "cli/kit/kit.h"

#include "cli/commands/extension/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct InstallArgs {
  std::string repo;
  // Empty unless --pin is given, in which case it holds the tag to install.
  std::optional<std::string> pin;
  bool force = false;
  bool script = false;
};

// Only translates the options into an InstallRequest; install_extension does the work. The browse
// screen sends its choice the same way but sets just the argument and the builtin names, so the
// request's other defaults matter there.
void run(Context& ctx, const InstallArgs& a) {
  InstallRequest req;
  req.argument = a.repo;
  req.pin = a.pin;
  req.force = a.force;
  req.script = a.script;
  // The caller supplies the names of the builtin commands, as browse does too.
  req.builtin_names = builtin_command_names();
  install_extension(req, ctx);
}

}  // namespace

// Member pointers tie each argument to its field. The repository help is used twice, the long form
// adding a paragraph.
Command install_command() {
  return Cmd<InstallArgs>("install", run)
      .about_("从 QUARN release 安装 extension")
      .arg(&InstallArgs::repo,
           pos("repo", "REPO", repo_help())
               .long_help_(repo_help() + "\n\n短名（如 `quarn-stats`）和本地路径（`.`）在 Phase 5 后才支持。")
               .required_())
      .arg(&InstallArgs::pin,
           opt("pin", "TAG", "安装指定 tag（默认装 latest release）。pinned extension 在 `upgrade --all` 时会跳过"))
      .arg(&InstallArgs::force, flag("force", "已装时强制覆盖（删除现有目录重装）"))
      .arg(&InstallArgs::script, flag("script",
                                      "Script kind 安装（git clone 仓库 + shebang 脚本执行）；Windows 需 sh.exe (Git "
                                      "for Windows)，install 时 fail-fast 检测"));
}

}  // namespace quarn::cli::extension
