// quarnctl repo pin set
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::pin {
namespace {

using namespace defs;

struct SetArgs {
  std::vector<std::string> repos;
  std::string group;
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("设置组织仓库墙")
      .arg(&SetArgs::repos, pos("repos", "REPOS", "要置顶的仓库路径列表").multiple_().required_())
      .arg(&SetArgs::group, opt("group", "group", "GROUP", "目标组织").short_('g').required_());
}

}  // namespace quarn::cli::repo::pin
