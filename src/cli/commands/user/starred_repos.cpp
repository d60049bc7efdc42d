// quarnctl user starred-repos
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct StarredReposArgs {
  std::optional<std::string> username;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
};

}  // namespace

Command starred_repos_command() {
  return Cmd<StarredReposArgs>("starred-repos")
      .about_("列出 Star 仓库")
      .after_help_(fields({"access",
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
                           "web_url"}))
      .arg(&StarredReposArgs::username, pos("username", "USER", kOptionalUser))
      .arg(&StarredReposArgs::search, opt("search", "search", "KW", "按关键词搜索仓库"))
      .arg(&StarredReposArgs::order_by,
           opt("order_by", "order-by", "FIELD", "排序字段")
               .possible({"created_at", "last_updated_at", "stared_time", "stars", "forks"}));
}

}  // namespace quarn::cli::user
