// extension registry: maintainer tools for the extension index.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace registry {
Command validate_command();
Command refresh_command();
}  // namespace registry

Command registry_group() {
  return Command("registry")
      .about_("管理 quarnctl extension registry（schema 校验等 maintainer 工具）")
      .long_about_("管理 quarnctl extension registry（schema 校验等 maintainer 工具，Phase 5）")
      .sub(registry::validate_command())
      .sub(registry::refresh_command())
      .as_group();
}

}  // namespace quarn::cli::extension
