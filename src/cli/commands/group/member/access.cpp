// quarnctl group member access
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

// Reports access levels in a group, for one named member or for the caller. The parser fills
// AccessArgs and hands it to run, where the presence of a username picks one of two requests: the
// member's levels, listed per path, or the caller's own level with its read and write flags. Each
// branch sends a single request and changes nothing.
struct AccessArgs {
  std::string group;
  std::optional<std::string> username;
  // Read in the own-access branch alone; when a username is given the flag has no effect and
  // raises no error.
  bool include_inherit = false;
};

void run(Context& ctx, const AccessArgs& a) {
  const auto& client = ctx.client();
  if (a.username) {
    auto levels = api::get_group_member_access_levels(client, a.group, *a.username);
    // This return ends the member branch, so the own-access request below is not sent as well.
    return print_list<api::MemberAccessLevel>(
        ctx, levels,
        {.columns = {tui::table_column("PATH", 30), tui::table_column("ACCESS LEVEL", 15)},
         .row =
             [](const api::MemberAccessLevel& l) {
               return std::vector<std::string>{l.path.value_or(""), role_cell(l.access_level)};
             },
         .empty_note = "没有找到权限信息\n"});
  }
  auto mine = api::get_group_my_access(client, a.group, api::MyAccessQuery{.include_inherit = a.include_inherit});
  // JSON gets the response as it came; the text below turns an absent flag into the same "no" as a
  // false one.
  if (ctx.json()) return core::print_json(ctx, mine);
  ctx.out().print(fmt::format("权限等级:  {}\n继承:      {}\n读权限:    {}\n写权限:    {}\n",
                              role_cell(mine.access_level), yes_no_text(mine.inherit.value_or(false)),
                              yes_no_text(mine.read_privilege.value_or(false)),
                              yes_no_text(mine.write_privilege.value_or(false))));
}

}  // namespace

Command access_command() {
  return Cmd<AccessArgs>("access", run)
      .about_("查看权限（不带 USERNAME 看自己，带 USERNAME 看指定成员层级）")
      .after_help_(sections({{"指定成员[]", {"access_level", "path"}},
                             {"当前用户", {"access_level", "inherit", "read_privilege", "write_privilege"}}}))
      .arg(&AccessArgs::group, group_pos())
      .arg(&AccessArgs::username, pos("username", "USERNAME", "用户名（可选，不指定则查看当前用户）"))
      .arg(&AccessArgs::include_inherit,
           flag("include-inherit", "自己视图下包含继承权限（仅当不指定 USERNAME 时生效）"));
}

}  // namespace quarn::cli::group::member
