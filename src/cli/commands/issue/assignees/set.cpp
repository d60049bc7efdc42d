// quarnctl issue assignees set
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/kit.h"

namespace quarn::cli::issue::assignees {
namespace {

struct SetArgs {
  std::string number;
  std::vector<std::string> usernames;  // empty clears the list
};

void run(Context& ctx, const SetArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::ops::for_effect(api::set_issue_assignees)(c, repo, a.number, api::AssigneesBody{.assignees = a.usernames});
  if (a.usernames.empty()) ctx.err().print(fmt::format("✓ Issue #{} 处理人已清空\n", a.number));
  else ctx.err().print(fmt::format("✓ Issue #{} 处理人已替换为：{}\n", a.number, fmt::join(a.usernames, ", ")));
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("全量替换处理人列表（不在新列表中的会被移除）")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::usernames, csv_pos("usernames", "USERNAME", "新的完整处理人列表（不传 username 表示清空）"));
}

}  // namespace quarn::cli::issue::assignees
