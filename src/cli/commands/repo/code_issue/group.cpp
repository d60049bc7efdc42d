// repo code-issue: findings of the source scans.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace code_issue {
Command list_command();
Command view_command();
}  // namespace code_issue

Command code_issue_group() {
  return Command("code-issue")
      .section_("manage", 6)
      .about_("查看源码扫描问题")
      .sub(code_issue::list_command())
      .sub(code_issue::view_command())
      .as_group();
}

}  // namespace quarn::cli::repo
