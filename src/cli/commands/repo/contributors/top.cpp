// quarnctl repo contributors top
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "api/ops/repo_parts.h"
#include "api/records/account.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
struct UsersResult;
}  // namespace quarn::api

namespace quarn::cli::repo::contributors {
namespace {

using namespace defs;

// An omitted repo stays empty and is settled by repo_or_context in run.
struct TopArgs {
  std::optional<std::string> repo;
  std::uint32_t top = 10;
};

// The query carries just the row limit. Nothing here sorts the users, so the ranking is the order
// in which the API returned them.
void run(Context& ctx, const TopArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  api::TopActivityUsersQuery q;
  q.top = a.top;
  auto users = api::list_top_activity_users(ctx.client(), repo, q);
  // JSON is handled before the empty check, so a repository without users still prints an empty
  // array rather than a message.
  if (ctx.json()) {
    json::Array list;
    for (const auto& u : users) list.push_back(api::serialize_users_result(u));
    core::print_json(ctx, json::Value(std::move(list)));
    return;
  }
  // The notice goes to the error stream, which leaves standard output empty, and the command still
  // ends normally.
  if (users.empty()) {
    ctx.err().print("没有活跃用户数据\n");
    return;
  }
  tui::Table table({tui::table_column("#", 4), tui::table_column("用户名", 18), tui::table_column("昵称", 15),
                    tui::table_column("仓库数", 8), tui::table_column("⭐", 8)});
  // The rank is a running count raised before use, so the first user gets 1.
  std::size_t n = 0;
  for (const auto& u : users)
    tui::table_add_row(table, {std::to_string(++n), text_or(u.username), text_or(u.nickname), num_or_0(u.repo_count),
                               num_or_0(u.stars_count)});
  print_table(ctx, table);
}

}  // namespace

Command top_command() {
  return Cmd<TopArgs>("top", run)
      .about_("活跃用户排名（按仓库数 / 星数）")
      .after_help_(fields_of<api::UsersResult>())
      .arg(&TopArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&TopArgs::top, u32_opt("top", "TOP", "返回用户数量", DefaultConst::U32_10).short_('n'));
}

}  // namespace quarn::cli::repo::contributors
