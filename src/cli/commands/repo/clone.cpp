// quarnctl repo clone
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct CloneArgs {
  std::string repo;
  std::optional<std::string> dir;
  std::optional<std::uint32_t> depth;
};

}  // namespace

Command clone_command() {
  return Cmd<CloneArgs>("clone")
      .about_("克隆仓库到本地")
      .arg(&CloneArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&CloneArgs::dir, opt("dir", "dir", "DIR", "克隆到指定目录").hint_(ValueHint::DirPath))
      .arg(&CloneArgs::depth, opt("depth", "depth", "DEPTH", "浅克隆深度").range(ValueType::U32, 0, UINT32_MAX));
}

}  // namespace quarn::cli::repo
