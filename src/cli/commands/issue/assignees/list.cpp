// quarnctl issue assignees list
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit.h"

namespace quarn::api {
struct UserInfo;
}  // namespace quarn::api

namespace quarn::cli::issue::assignees {
namespace {

using namespace defs;

struct ListArgs {
  std::string number;
};

void run(Context& ctx, const ListArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const auto users = api::list_issue_assignees(c, repo, a.number);
  if (ctx.json()) {
    core::print_json(ctx, users);
    return;
  }
  if (users.empty()) {
    ctx.err().print(fmt::format("Issue #{} 没有处理人\n", a.number));
    return;
  }
  tui::Table t({tui::table_column("USERNAME", 20), tui::table_column("NICKNAME", 20), tui::table_column("EMAIL", 30)});
  for (const auto& u : users) t.add_row({u.username.value_or(""), u.nickname.value_or(""), u.email.value_or("")});
  print_table(ctx, t);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出 Issue 的处理人")
      .after_help_(fields_of<api::UserInfo>())
      .arg(&ListArgs::number, number_pos());
}

}  // namespace quarn::cli::issue::assignees
