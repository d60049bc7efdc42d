// quarnctl repo branch unlock
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct UnlockArgs {
  std::string branch;
};

}  // namespace

Command unlock_command() { return Cmd<UnlockArgs>("unlock").about_("解除锁定").arg(&UnlockArgs::branch, branch_pos()); }

}  // namespace quarn::cli::repo::branch
