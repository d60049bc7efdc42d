// quarnctl label clone
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::label {
namespace {

using namespace defs;

struct CloneArgs {
  std::string source;
  bool force = false;
};

}  // namespace

Command clone_command() {
  return Cmd<CloneArgs>("clone")
      .about_("从源仓库复制 labels 到当前仓库")
      .arg(&CloneArgs::source,
           pos("source", "SOURCE_REPO", "源仓库路径（如 `group/repo` 或 `group/sub-group/repo`）").required_())
      .arg(&CloneArgs::force,
           flag("force", "force", "已存在的同名 label：默认 skip，--force 时改用 `patch_label` 覆盖 color/description")
               .short_('f'));
}

}  // namespace quarn::cli::label
