// quarnctl repo set-default
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct SetDefaultArgs {
  std::optional<std::string> repo;
  bool view = false;
  bool unset = false;
};

}  // namespace

Command set_default_command() {
  return Cmd<SetDefaultArgs>("set-default")
      .about_("设置 / 查看 / 清除当前 git 仓库的默认 QUARN 仓库")
      .arg(&SetDefaultArgs::repo,
           pos("repo", "REPO",
               "要设为默认的 QUARN 仓库路径（如 `org/repo`）。 不传时进入「查看模式」，等价于 `--view`。"))
      .arg(&SetDefaultArgs::view, flag("view", "view", "显示当前的默认仓库及其来源").conflicts({"unset"}))
      .arg(&SetDefaultArgs::unset,
           flag("unset", "unset", "清除默认仓库设置，回退到 git remote 自动推断").short_('u').conflicts({"view"}));
}

}  // namespace quarn::cli::repo
