// quarnctl repo stars
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client/pagination.h"
#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Collects the users who starred a repository, page by page, and shows them as JSON or as a table.
// walk_pages drives two lambdas that share state by reference: the fetch lambda records the total
// from a reply, and last_page reads it to decide whether to go on. Output starts after the walk
// has ended.
struct StarsArgs {
  std::optional<std::string> repo;
};

void run(Context& ctx, const StarsArgs& a) {
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  const auto& client = ctx.client();
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> my_follow_count;
  // With a total, only the count collected decides: a platform may serve
  // fewer than asked for on every page. An empty page always ends the walk.
  const auto last_page = [&](std::size_t n, std::size_t kept) {
    if (n == 0) return true;
    // With a total of 45, a kept count of 40 goes on and 45 stops. A negative total never passes
    // this test, which leaves the empty page to end the walk.
    if (total) return *total >= 0 && static_cast<std::int64_t>(kept) >= *total;
    // Without a total, a page shorter than kPageSize is taken as the last one. If the last page is
    // exactly full, one more request is made.
    return n < static_cast<std::size_t>(api::kPageSize);
  };
  const std::vector<api::StarUser> users =
      api::walk_pages({.last_page = last_page}, [&](std::int64_t page, std::int64_t size) {
        auto got = api::list_repo_stars(client, repo,
                                        api::ListRepoStarsQuery{.filter_type = "all", .page = page, .page_size = size});
        // The first reply that carries a total settles it; later pages cannot move the stopping
        // point.
        if (!total && got.total) total = got.total;
        if (!my_follow_count && got.my_follow_count) my_follow_count = got.my_follow_count;
        // A reply without a user list becomes an empty page.
        return got.users.value_or(std::vector<api::StarUser>{});
      });

  if (ctx.json()) {
    json::Object o;
    // Left out of the object when no reply carried it, whereas total falls back to the number of
    // users collected.
    if (my_follow_count) o.insert_or_assign("my_follow_count", json::Value(*my_follow_count));
    o.insert_or_assign("total", json::Value(total ? *total : static_cast<std::int64_t>(users.size())));
    o.insert_or_assign("users", json::to_value(users));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  if (users.empty()) {
    ctx.err().print("没有找到 Star 用户\n");
    return;
  }
  tui::Table table(
      {tui::table_column("USERNAME", 20), tui::table_column("NICKNAME", 20), tui::table_column("STARRED", 16)});
  for (const auto& u : users)
    tui::table_add_row(table,
                       {u.username.value_or(""), u.nickname.value_or(""), core::format_relative_time(u.stared_at)});
  print_table(ctx, table);
}

}  // namespace

Command stars_command() {
  return Cmd<StarsArgs>("stars", run)
      .section_("manage", 1)
      .about_("查看 Star 用户列表")
      .after_help_(sections({{"顶层", {"my_follow_count", "total", "users"}},
                             {"users[]",
                              {"appearance", "avatar", "created_at", "email", "freeze", "id", "is_follow", "locked",
                               "nickname", "stared_at", "type", "username", "verified", "verified_expire_in"}}}))
      .arg(&StarsArgs::repo, repo_pos());
}

}  // namespace quarn::cli::repo
