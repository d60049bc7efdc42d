// quarnctl pr assignees list
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
struct UserInfo;
}  // namespace quarn::api

namespace quarn::cli::pull::assignees {
namespace {

using namespace defs;

struct ListArgs {
  std::string number;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto users = api::list_pull_assignees(client, repo, a.number);
  if (ctx.json()) {
    core::print_json(ctx, users);
    return;
  }
  if (users.empty()) {
    ctx.err().print(fmt::format("PR #{} 没有处理人\n", a.number));
    return;
  }
  tui::Table t({tui::table_column("USERNAME", 20), tui::table_column("NICKNAME", 20), tui::table_column("EMAIL", 30)});
  for (const auto& u : users) t.add_row({u.username.value_or(""), u.nickname.value_or(""), u.email.value_or("")});
  print_table(ctx, t);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出 PR 的处理人")
      .after_help_(fields_of<api::UserInfo>())
      .arg(&ListArgs::number, number_pos());
}

}  // namespace quarn::cli::pull::assignees
