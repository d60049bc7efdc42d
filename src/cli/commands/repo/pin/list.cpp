// quarnctl repo pin list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::pin {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> owner;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出置顶仓库")
      .after_help_(sections({{"组织仓库[]",
                              {"created_at",
                               "description",
                               "display_module",
                               "flags",
                               "fork_count",
                               "forked_from_repo",
                               "freeze",
                               "id",
                               "language",
                               "languages",
                               "last_update_nickname",
                               "last_update_username",
                               "last_updated_at",
                               "license",
                               "mark_count",
                               "name",
                               "npc_builded_count",
                               "npc_created_pull_count",
                               "npc_merged_pull_count",
                               "open_issue_count",
                               "open_pull_request_count",
                               "path",
                               "second_languages",
                               "site",
                               "skill_scan_status",
                               "star_count",
                               "status",
                               "tags",
                               "topics",
                               "updated_at",
                               "visibility_level",
                               "web_url"}},
                             {"用户仓库[]",
                              {"access",
                               "created_at",
                               "description",
                               "display_module",
                               "flags",
                               "fork_count",
                               "forked_from_repo",
                               "freeze",
                               "id",
                               "language",
                               "languages",
                               "last_update_nickname",
                               "last_update_username",
                               "last_updated_at",
                               "license",
                               "mark_count",
                               "name",
                               "npc_builded_count",
                               "npc_created_pull_count",
                               "npc_merged_pull_count",
                               "open_issue_count",
                               "open_pull_request_count",
                               "path",
                               "pinned",
                               "pinned_time",
                               "second_languages",
                               "site",
                               "skill_scan_status",
                               "star_count",
                               "star_time",
                               "stared",
                               "status",
                               "tags",
                               "topics",
                               "updated_at",
                               "visibility_level",
                               "web_url"}}}))
      .arg(&ListArgs::owner, pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库墙）"));
}

}  // namespace quarn::cli::repo::pin
