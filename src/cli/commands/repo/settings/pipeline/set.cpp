// quarnctl repo settings pipeline set
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::settings::pipeline {
namespace {

using namespace defs;

struct SetArgs {
  std::optional<std::string> repo;
  std::optional<bool> auto_trigger;
  std::optional<bool> auto_trigger_by_npc;
  std::optional<bool> fork_auto_trigger;
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("更新流水线构建设置")
      .arg(&SetArgs::repo, repo_opt())
      .arg(&SetArgs::auto_trigger,
           bool_opt("auto_trigger", "auto-trigger", "AUTO_TRIGGER", "是否按 .quarn.yml 自动触发构建"))
      .arg(&SetArgs::auto_trigger_by_npc, bool_opt("auto_trigger_by_npc", "auto-trigger-by-npc", "AUTO_TRIGGER_BY_NPC",
                                                   "是否允许 NPC 自动触发云端构建"))
      .arg(&SetArgs::fork_auto_trigger,
           bool_opt("fork_auto_trigger", "fork-auto-trigger", "FORK_AUTO_TRIGGER", "是否允许 Fork 仓库自动触发构建"));
}

}  // namespace quarn::cli::repo::settings::pipeline
