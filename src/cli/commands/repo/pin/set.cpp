// quarnctl repo pin set
#include <string>
#include <vector>

#include "api/ops/repo_parts.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::pin {
namespace {

using namespace defs;

struct SetArgs {
  std::vector<std::string> repos;
  std::string group;
};

void run(Context& ctx, const SetArgs& a) {
  auto wall = api::set_group_pinned_repos(ctx.client(), a.group, a.repos);
  // The count the platform now holds, which may differ from the count sent.
  ctx.err().print("✓ 已更新 {} 的仓库墙（共 {} 个仓库）\n", a.group, wall.size());
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("设置组织仓库墙")
      .arg(&SetArgs::repos, pos("repos", "REPOS", "要置顶的仓库路径列表").multiple_().required_())
      .arg(&SetArgs::group, opt("group", "GROUP", "目标组织").short_('g').required_());
}

}  // namespace quarn::cli::repo::pin
