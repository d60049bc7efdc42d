// repo gitignore: the gitignore templates of the template repository.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace gitignore {
Command list_command();
Command view_command();
}  // namespace gitignore

Command gitignore_group() {
  return Command("gitignore")
      .section_("manage", 17)
      .about_("gitignore 模板（从 QUARN 镜像仓库拉取）")
      .sub(gitignore::list_command())
      .sub(gitignore::view_command())
      .as_group();
}

}  // namespace quarn::cli::repo
