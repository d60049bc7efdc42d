// repo settings: a repository's settings.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace settings {
// Gathers the four settings groups under one settings command. Their builders are declared here by
// hand, so a renamed builder or a changed namespace shows up at link time.
Command branch_protection_group();
Command pipeline_group();
Command pull_request_group();
Command push_limit_group();
}  // namespace settings

Command settings_group() {
  return Command("settings")
      .section_("manage", 3)
      .about_("仓库设置管理")
      .sub(settings::branch_protection_group())
      .sub(settings::pipeline_group())
      .sub(settings::pull_request_group())
      .sub(settings::push_limit_group())
      .as_group();
}

}  // namespace quarn::cli::repo
