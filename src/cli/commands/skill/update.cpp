// quarnctl skill update
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct UpdateArgs {
  std::vector<std::string> skills;
  bool all = false;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  bool copy = false;
  bool force = false;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("把已装的 quarn skill 升到最新版本")
      .arg(&UpdateArgs::skills, skills_arg("要 update 的 skill name（多个空格分隔）；不传必须加 `--all`"))
      .arg(&UpdateArgs::all, flag("all", "all", "更新所有非 pinned 的 quarn skill"))
      .arg(&UpdateArgs::scope, scope_arg(kScopeHelp))
      .arg(&UpdateArgs::dir, dir_arg("自定义目标根目录（覆盖 `--scope`）"))
      .arg(&UpdateArgs::agent, agent_arg())
      .arg(&UpdateArgs::all_agents, all_agents_arg())
      .arg(&UpdateArgs::copy, flag("copy", "copy", kCopyHelp))
      .arg(&UpdateArgs::force, flag("force", "force", "同时升级 pinned 的 skill / 强制重写即使 sha 一致"));
}

}  // namespace quarn::cli::skill
