// quarnctl repo list
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/client/pagination.h"
#include "api/ops/repositories.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Lists the repositories of the current user, of a group or of a named user, as JSON or as a
// table. run builds one Listing from the arguments and fetches through Listing::page, either once
// directly or repeatedly by way of api::walk_pages. The owner_is_user flag carries what page 1
// learned about the owner to the later pages, so one run must use the same Listing throughout and
// begin with page 1.
struct ListArgs {
  std::optional<std::string> owner;
  std::int64_t limit = 30;
  std::optional<std::string> visibility;
  std::optional<std::string> sort;
  bool desc = false;
  std::optional<std::string> search;
};

// One page of the chosen listing.
struct Listing {
  // Both members are references, so a Listing must not outlive the context and arguments it was
  // built from.
  const Context& ctx;
  const ListArgs& a;
  // Set once a group request answered 404: the owner is a user.
  bool owner_is_user = false;

  // Chooses among three endpoints: the current user's without an owner, else the group's, else the
  // named user's. Each has its own query type, so a new filter has to be set in all three places.
  std::vector<api::Repos4User> page(std::int64_t page, std::int64_t size) {
    const auto& c = ctx.client();
    std::optional<std::string> order_by = a.sort;
    if (!a.owner) {
      api::ListCurrentUserReposQuery q;
      q.page = page, q.page_size = size, q.search = a.search, q.filter_type = a.visibility, q.order_by = order_by;
      q.desc = a.desc;
      return api::list_current_user_repos(c, q);
    }
    // Skipped once the owner is known to be a user, which spares later pages a group request: such
    // an owner costs two requests for page 1 and one for each page after it.
    if (!owner_is_user) {
      api::ListGroupReposQuery q;
      q.page = page, q.page_size = size, q.filter_type = a.visibility, q.order_by = order_by, q.desc = a.desc;
      q.search = a.search;
      try {
        return api::list_group_repos(c, *a.owner, q);
      } catch (const api::ApiError& e) {
        // Only the first page decides whether the owner is a group.
        if (page != 1 || !e.is(api::ApiError::Kind::NotFound)) throw;
        // No return here: control falls through to the user query, which answers this same page.
        // On a later page a 404 is rethrown instead, so group rows are never continued with user
        // rows.
        owner_is_user = true;
      }
    }
    api::ListUserReposQuery q;
    q.search = a.search, q.filter_type = a.visibility, q.page = page, q.page_size = size, q.desc = a.desc;
    q.order_by = order_by;
    return api::list_user_repos(c, *a.owner, q);
  }
};

void run(Context& ctx, const ListArgs& a) {
  (void)ctx.client();
  // Lives outside the lambda, which captures it by reference, so the flag set on page 1 is still
  // there for page 2.
  Listing listing{ctx, a};
  // Pages of up to 100 until --limit is reached; a limit of 0 still asks
  // once, with page_size=0, and shows what the platform answers.
  std::vector<api::Repos4User> repos =
      a.limit <= 0 ? listing.page(1, 0)
                   : api::walk_pages({.page_size = std::min(a.limit, api::kPageSize), .limit = a.limit},
                                     [&](std::int64_t page, std::int64_t size) { return listing.page(page, size); });
  // Tested before the empty check, so an empty listing is still printed as JSON.
  if (ctx.json()) {
    core::print_json(ctx, repos);
    return;
  }
  if (repos.empty()) {
    ctx.err().print("没有找到仓库\n");
    return;
  }
  // The number is what was fetched under the limit, not how many repositories the owner has.
  ctx.err().print("\nShowing {} repos in {}\n\n", repos.size(), a.owner.value_or("current user"));
  tui::Table table({tui::table_column_flex("REPO", 20), tui::table_column_flex("DESCRIPTION", 20),
                    tui::table_column("STAR", 6), tui::table_column("LANG", 10), tui::table_column("UPDATED", 14)});
  for (const auto& r : repos) {
    const std::optional<std::string> updated = json::shown_time(r.last_updated_at);
    std::string lang = "-";
    // Both the languages record and the name inside it are optional; "-" stays if either is
    // absent.
    if (r.languages && r.languages->language) lang = *r.languages->language;
    tui::table_add_row(
        table, {r.path.value_or(""), r.description.value_or(""), r.star_count ? std::to_string(*r.star_count) : "",
                lang, core::format_relative_time(updated)});
  }
  print_table(ctx, table);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出仓库")
      .after_help_(fields_of<api::Repos4User>())
      .arg(&ListArgs::owner, pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库）"))
      .arg(&ListArgs::limit, u32_opt("limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L'))
      .arg(&ListArgs::visibility, opt("visibility", "VISIBILITY", "按可见性过滤（public/private/secret）")
                                      .possible({"public", "private", "secret"}))
      .arg(&ListArgs::sort, opt("sort", "SORT", "排序字段（`created_at`/`last_updated_at`/`stars`）")
                                .possible({"created_at", "last_updated_at", "stars"}))
      .arg(&ListArgs::desc, flag("desc", "倒序排列"))
      .arg(&ListArgs::search, opt("search", "SEARCH", "按关键词搜索").short_('s'));
}

}  // namespace quarn::cli::repo
