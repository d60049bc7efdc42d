// quarnctl repo member access
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/member/member_view.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

// Shows access levels in a repository, either those of a named member or the caller's own. The
// presence of the username decides: with it run prints a list of path and level pairs and returns,
// without it run makes a different request and prints one record as JSON or as four labelled
// lines.
struct AccessArgs {
  std::optional<std::string> username;
  bool include_inherit = false;
};

// An absent value counts as false, so a privilege the answer leaves out reads as "否".
const char* yes_no(const std::optional<bool>& b) { return b.value_or(false) ? "是" : "否"; }

void run(Context& ctx, const AccessArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  if (a.username) {
    // --include-inherit belongs to the own view only.
    auto levels = api::get_member_access_level(client, repo, *a.username);
    print_list<api::MemberAccessLevel>(
        ctx, levels,
        {.columns = {tui::table_column("PATH", 30), tui::table_column("ACCESS LEVEL", 15)},
         .row =
             [](const api::MemberAccessLevel& l) {
               // Both fields are optional: a missing path gives an empty cell, a missing level
               // "-".
               return std::vector<std::string>{text_or(l.path), role_cell(l.access_level)};
             },
         .empty_note = "没有找到权限信息\n"});
    // Ends the member view here, so the request for the caller's own level is not made as well.
    return;
  }
  api::MyAccessLevelQuery q;
  q.include_inherit = a.include_inherit;
  auto mine = api::get_my_access_level(client, repo, q);
  // This test covers the caller's own view only; the member view above hands its records to
  // print_list.
  if (ctx.json()) {
    core::print_json(ctx, mine);
    return;
  }
  // The labels are padded by hand so the values line up; a new line has to keep the same width.
  std::string o = fmt::format("权限等级:  {}\n", role_cell(mine.access_level));
  o += fmt::format("继承:      {}\n", yes_no(mine.inherit));
  o += fmt::format("读权限:    {}\n", yes_no(mine.read_privilege));
  o += fmt::format("写权限:    {}\n", yes_no(mine.write_privilege));
  ctx.out().print(o);
}

}  // namespace

Command access_command() {
  return Cmd<AccessArgs>("access", run)
      .about_("查看权限（不带 USERNAME 看自己，带 USERNAME 看指定成员层级）")
      .after_help_(sections({{"指定成员[]", {"access_level", "path"}},
                             {"当前用户", {"access_level", "inherit", "read_privilege", "write_privilege"}}}))
      .arg(&AccessArgs::username, pos("username", "USERNAME", "用户名（可选，不指定则查看当前用户）"))
      .arg(&AccessArgs::include_inherit,
           flag("include-inherit", "自己视图下包含继承权限（仅当不指定 USERNAME 时生效）"));
}

}  // namespace quarn::cli::repo::member
