// quarnctl pr assignees add
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::pull::assignees {
namespace {

struct AddArgs {
  std::string number;
  std::vector<std::string> usernames;
};

void run(Context& ctx, const AddArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::AssigneesBody b;
  b.assignees = a.usernames;
  api::ops::for_effect(api::add_pull_assignees)(client, repo, a.number, b);
  ctx.err().print(
      fmt::format("✓ PR #{} 已添加 {} 个处理人：{}\n", a.number, a.usernames.size(), fmt::join(a.usernames, ", ")));
}

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加处理人（不替换已有，单次最多 8 人）")
      .arg(&AddArgs::number, number_pos())
      .arg(&AddArgs::usernames,
           csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔；QUARN 限单次最多 8 人）")
               .required_());
}

}  // namespace quarn::cli::pull::assignees
