// quarnctl skill preview
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct PreviewArgs {
  std::string repo;
  std::string skill;
};

}  // namespace

Command preview_command() {
  return Cmd<PreviewArgs>("preview")
      .about_("不安装，仅预览 skill 的 SKILL.md 到 stdout")
      .arg(&PreviewArgs::repo, pos("repo", "REPO", kRepoHelp).required_())
      .arg(&PreviewArgs::skill,
           pos("skill", "SKILL", "要预览的 skill name（必填，与 install 的 `<SKILL>...` 不同 — preview 单 skill）")
               .required_());
}

}  // namespace quarn::cli::skill
