// quarnctl group member list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

// Lists a group's direct members, one page per call, and shows them with the printer shared with
// the repository commands. run does no filtering of its own: role, search, page and limit all
// travel in the query. JSON and empty results are not handled here but left to that printer.
struct ListArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  // Sent as the page size, so it bounds one page and not the whole listing; later members need a
  // higher page.
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const ListArgs& a) {
  auto members = api::list_group_members(
      ctx.client(), a.group,
      api::GroupMembersQuery{.page = a.page, .page_size = a.limit, .role = a.role, .search = a.search});
  // The same table as the repository member lists.
  repo::member::print_members(ctx, members);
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
