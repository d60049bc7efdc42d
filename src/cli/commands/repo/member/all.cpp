// quarnctl repo member all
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

// Lists the effective members of a repository, inherited ones and outside collaborators included.
// run copies the options into one query, makes a single request and leaves the output to
// print_members, which `member list` uses too.
struct AllArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::optional<std::string> names;
  std::optional<std::string> order_by;
  bool desc = false;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const AllArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ListAllMembersQuery q;
  q.page = a.page;
  // The limit is the size of one page, not a total: --limit 20 --page 3 asks for the third page of
  // 20, that is entries 41 to 60. No further page is fetched.
  q.page_size = a.limit;
  q.role = a.role;
  q.search = a.search;
  // Several names stay one comma-separated string; nothing is split here.
  q.names = a.names;
  q.order_by = a.order_by;
  q.desc = a.desc;
  print_members(ctx, api::list_all_members(client, repo, q));
}

}  // namespace

Command all_command() {
  return Cmd<AllArgs>("all", run)
      .about_("列出仓库所有有效成员（含继承 + 外部贡献者）")
      .after_help_(member_fields_help())
      .arg(&AllArgs::role, opt("role", "ROLE", "按角色过滤").short_('r'))
      .arg(&AllArgs::search, opt("search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&AllArgs::names, opt("names", "NAMES", "精准匹配用户名（逗号分隔多个）"))
      .arg(&AllArgs::order_by, opt("order-by", "ORDER_BY", "排序字段"))
      .arg(&AllArgs::desc, flag("desc", "降序排列"))
      .arg(&AllArgs::limit, i64_opt("limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
      .arg(&AllArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::member
