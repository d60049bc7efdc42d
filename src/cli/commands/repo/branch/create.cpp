// quarnctl repo branch create
#include <optional>
#include <string>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

// Creates a branch through the platform API. run settles the starting point, sends name and start
// in one request, and confirms on the error stream; create_command binds the parsed arguments to
// it.
struct CreateArgs {
  std::string name;
  std::optional<std::string> start;
};

void run(Context& ctx, const CreateArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  std::string start;
  if (a.start) {
    start = *a.start;
  } else {
    // HEAD is looked up only when --start is absent, so an explicit start needs no extra request
    // and still works where HEAD has no name.
    auto head = api::get_head(client, repo);
    if (!head.name) throw Error("无法解析仓库默认分支，请显式指定 --start");
    start = *head.name;
  }
  api::CreateBranchBody body;
  body.name = a.name;
  body.start_point = start;
  api::create_branch(client, repo, body);
  ctx.err().print("✓ 分支 {} 已创建（起点：{}）\n", a.name, start);
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .about_("创建新分支")
      .arg(&CreateArgs::name, pos("name", "NAME", "新分支名").required_())
      .arg(&CreateArgs::start, opt("start", "REF", "起始点（分支名 / commit sha / tag 名，缺省走 HEAD）").short_('s'));
}

}  // namespace quarn::cli::repo::branch
