// quarnctl user starred-repos
#include <optional>
#include <string>

#include "api/ops/users.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct StarredReposArgs {
  std::optional<std::string> username;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
};

// The sort check comes before any request, so a refused combination costs no network call. An
// absent order_by compares unequal to the text and passes.
void run(Context& ctx, const StarredReposArgs& a) {
  // The platform's per-user list cannot sort by the star time.
  if (a.username && a.order_by == "stared_time") throw Error("指定 USER 时 --order-by 不支持 stared_time");
  const auto& client = ctx.client();
  // Filled by either branch, so one table definition serves both sources.
  std::vector<api::Repos4User> repos;
  // The two lists have separate query types and API calls, so each branch builds its own query
  // from the same search and sort values.
  if (a.username) {
    api::UserStarredReposQuery q{.search = a.search, .order_by = a.order_by};
    // paginate_all calls this with a query for each page and gathers the results, so printing
    // starts only once the fetching is done.
    repos = api::paginate_all(q, [&](const api::UserStarredReposQuery& page) {
      return api::list_user_starred_repos(client, *a.username, page);
    });
  } else {
    api::MyStarredReposQuery q{.search = a.search, .order_by = a.order_by};
    repos = api::paginate_all(
        q, [&](const api::MyStarredReposQuery& page) { return api::list_my_starred_repos(client, page); });
  }
  print_list<api::Repos4User>(
      ctx, repos,
      {.columns = {tui::table_column_flex("REPO", 20), tui::table_column_flex("DESCRIPTION", 20),
                   tui::table_column("STAR", 6), tui::table_column("LANG", 10), tui::table_column("UPDATED", 14)},
       .row =
           [](const api::Repos4User& r) {
             // Brought into the optional string form that format_relative_time is given below.
             const std::optional<std::string> updated = json::shown_time(r.last_updated_at);
             // Missing values differ by column: path, description and star count become blank, so
             // an unknown count is not mistaken for 0, while the language shows "-". languages is
             // tested before its inner field is read.
             return std::vector<std::string>{
                 r.path.value_or(""), r.description.value_or(""),
                 r.star_count ? std::to_string(*r.star_count) : std::string(),
                 r.languages && r.languages->language ? *r.languages->language : std::string("-"),
                 core::format_relative_time(updated)};
           },
       .empty_note = "没有找到 Star 仓库\n"});
}

}  // namespace

// stared_time stays in the accepted list because it is valid for one's own stars; run refuses it
// only together with USER.
Command starred_repos_command() {
  return Cmd<StarredReposArgs>("starred-repos", run)
      .section_("social", 3)
      .about_("列出 Star 仓库")
      .after_help_(fields_of<api::Repos4User>())
      .arg(&StarredReposArgs::username, pos("username", "USER", kOptionalUser))
      .arg(&StarredReposArgs::search, opt("search", "KW", "按关键词搜索仓库"))
      .arg(&StarredReposArgs::order_by,
           opt("order-by", "FIELD", "排序字段")
               .possible({"created_at", "last_updated_at", "stared_time", "stars", "forks"}));
}

}  // namespace quarn::cli::user
