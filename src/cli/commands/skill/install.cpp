// quarnctl skill install
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct InstallArgs {
  std::string repo;
  std::vector<std::string> skills;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  std::optional<std::string> pin;
  bool copy = false;
  bool force = false;
};

}  // namespace

Command install_command() {
  return Cmd<InstallArgs>("install")
      .about_("从 QUARN 仓库安装一个或多个 skill")
      .arg(&InstallArgs::repo, pos("repo", "REPO", kRepoHelp).required_())
      .arg(&InstallArgs::skills,
           skills_arg("指定要装的 skill name（多个空格分隔；不指定则装仓库 skills/ 下所有 skill）"))
      .arg(&InstallArgs::scope, scope_arg(kScopeHelp))
      .arg(&InstallArgs::dir, dir_arg("自定义目标根目录（覆盖 --scope）"))
      .arg(&InstallArgs::agent, agent_arg())
      .arg(&InstallArgs::all_agents, all_agents_arg())
      .arg(&InstallArgs::pin, opt("pin", "pin", "REF", "锁定到指定 ref（update --all 会跳过此 skill）"))
      .arg(&InstallArgs::copy, flag("copy", "copy", kCopyHelp))
      .arg(&InstallArgs::force, flag("force", "force", "已存在时覆盖（删旧 + 装新）"));
}

}  // namespace quarn::cli::skill
