// quarnctl skill init
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct InitArgs {
  std::optional<std::string> name;
  std::optional<std::filesystem::path> dir;
  bool force = false;
};

}  // namespace

Command init_command() {
  return Cmd<InitArgs>("init")
      .about_("在当前目录生成 SKILL.md 模板（脚手架）")
      .arg(&InitArgs::name, pos("name", "NAME", "skill 名（不传则用当前目录 basename）"))
      .arg(&InitArgs::dir, dir_arg("输出目录（默认当前目录）"))
      .arg(&InitArgs::force, flag("force", "force", "覆盖已存在的 SKILL.md"));
}

}  // namespace quarn::cli::skill
