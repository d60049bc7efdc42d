// quarnctl knowledge view
#include "cli/commands/def_helpers.h"

namespace quarn::cli::knowledge {

Command view_command() {
  return Cmd<NoArgs>("view")
      .about_("查看知识库信息（模型 / include / exclude / commit）")
      .after_help_(defs::fields({"embedding_model", "exclude", "id", "include", "issue_last_sync_time",
                                 "issue_sync_enabled", "last_commit_sha", "metadata", "statistics"}));
}

}  // namespace quarn::cli::knowledge
