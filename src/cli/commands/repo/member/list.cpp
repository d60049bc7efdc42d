// quarnctl repo member list
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

// Lists the direct members of a repository. run copies the filters and paging into one query,
// makes a single request and passes the result to print_members, so its table matches that of
// `member all`.
struct ListArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ListMembersQuery q;
  q.page = a.page;
  // --limit sets the page size and is not a total over pages: with the defaults, 100 and page 1,
  // member 101 is reached by --page 2.
  q.page_size = a.limit;
  q.role = a.role;
  q.search = a.search;
  print_members(ctx, api::list_members(client, repo, q));
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出仓库直接成员")
      .after_help_(member_fields_help())
      .arg(&ListArgs::role, opt("role", "ROLE", "按角色过滤").short_('r'))
      .arg(&ListArgs::search, opt("search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&ListArgs::limit, i64_opt("limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::member
