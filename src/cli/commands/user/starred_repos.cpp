// quarnctl user starred-repos
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/user/common.h"

namespace quarn::api {
struct Repos4User;
}  // namespace quarn::api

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
      .after_help_(fields_of<api::Repos4User>())
      .arg(&StarredReposArgs::username, pos("username", "USER", kOptionalUser))
      .arg(&StarredReposArgs::search, opt("search", "search", "KW", "按关键词搜索仓库"))
      .arg(&StarredReposArgs::order_by,
           opt("order_by", "order-by", "FIELD", "排序字段")
               .possible({"created_at", "last_updated_at", "stared_time", "stars", "forks"}));
}

}  // namespace quarn::cli::user
