// quarnctl skill remove
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct RemoveArgs {
  std::vector<std::string> skills;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  bool keep_files = false;
};

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove")
      .about_("卸载已装的 quarn skill（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::skills, skills_arg("要卸载的 skill name（多个空格分隔）").required_())
      .arg(&RemoveArgs::scope, scope_arg("安装 scope: `project`（默认）或 `user`"))
      .arg(&RemoveArgs::dir, dir_arg("自定义目标根目录（覆盖 `--scope`）"))
      .arg(&RemoveArgs::keep_files,
           flag("keep_files", "keep-files", "仅从 lockfile 移除，保留磁盘文件（给 manual 接管场景）"));
}

}  // namespace quarn::cli::skill
