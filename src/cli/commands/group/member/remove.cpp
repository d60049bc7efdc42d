// quarnctl group member remove
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"
#include "cli/kit.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

struct RemoveArgs {
  std::string group;
  std::string username;
  bool yes = false;
};

void run(Context& ctx, const RemoveArgs& a) {
  if (!confirm(ctx, fmt::format("确认从组织 {} 移除成员 {}？", a.group, a.username), a.yes)) return;
  api::delete_group_member(ctx.client(), a.group, a.username);
  ctx.err().print(fmt::format("✓ 已从组织 {} 移除成员 {}\n", a.group, a.username));
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("移除组织成员（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::group, group_pos())
      .arg(&RemoveArgs::username, username_pos())
      .arg(&RemoveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::group::member
