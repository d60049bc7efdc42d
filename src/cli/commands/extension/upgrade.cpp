// quarnctl extension upgrade
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct UpgradeArgs {
  std::optional<std::string> name;
  bool all = false;
  bool force = false;
  bool dry_run = false;
};

}  // namespace

Command upgrade_command() {
  return Cmd<UpgradeArgs>("upgrade")
      .about_("升级已安装的 extension")
      .long_about_("升级已安装的 extension（拉 latest release 比对 tag）")
      .arg(&UpgradeArgs::name, pos("name", "NAME",
                                   "要升级的 extension 命令名。可带或不带 `quarn-` 前缀（`stats` 与 `quarn-stats` "
                                   "等价）；省略时需要加 `--all`"))
      .arg(&UpgradeArgs::all,
           flag("all", "all", "升级所有已安装 extension（与 `<NAME>` 互斥）。默认跳过 pinned，加 `--force` 强制升级"))
      .arg(&UpgradeArgs::force, flag("force", "force", "强制升级 pinned extension（默认 `--all` 时跳过 pinned）"))
      .arg(&UpgradeArgs::dry_run,
           flag("dry_run", "dry-run", "仅 check 不升级：拉 latest release，对比 tag，输出哪些可升级"));
}

}  // namespace quarn::cli::extension
