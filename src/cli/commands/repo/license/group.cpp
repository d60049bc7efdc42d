// repo license: the license templates of the template repository.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace license {
Command list_command();
Command view_command();
}  // namespace license

Command license_group() {
  return Command("license")
      .section_("manage", 18)
      .about_("开源许可证模板（从 QUARN 镜像仓库拉取）")
      .sub(license::list_command())
      .sub(license::view_command())
      .as_group();
}

}  // namespace quarn::cli::repo
