// quarnctl group member list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"
#include "cli/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

struct ListArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const ListArgs& a) {
  auto members = api::list_group_members(
      ctx.client(), a.group,
      api::GroupMembersQuery{.page = a.page, .page_size = a.limit, .role = a.role, .search = a.search});
  print_list<api::UsersWithAccessLevelInSlug>(
      ctx, members,
      {.columns = {tui::table_column("USERNAME", 18), tui::table_column("NICKNAME", 16), tui::table_column("ROLE", 12),
                   tui::table_column("EMAIL", 26), tui::table_column("JOINED", 12)},
       .row =
           [](const api::UsersWithAccessLevelInSlug& m) {
             return std::vector<std::string>{m.username.value_or(""), m.nickname.value_or(""),
                                             role_cell(m.access_level), m.email.value_or(""), date_cell(m.join_time)};
           },
       .empty_note = "没有找到成员\n"});
}

}  // namespace

Command list_command() {
  return with_list_options(
      Cmd<ListArgs>("list", run)
          .about_("列出组织直接成员")
          .after_help_(fields({"access_level", "appearance", "avatar", "created_at", "email", "email_verification",
                               "freeze", "id", "inviter", "join_time", "locked", "member_channel", "nickname", "type",
                               "username", "verified", "verified_expire_in"})));
}

}  // namespace quarn::cli::group::member
