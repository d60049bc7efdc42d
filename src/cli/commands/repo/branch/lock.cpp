// quarnctl repo branch lock
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct LockArgs {
  std::string branch;
};

}  // namespace

Command lock_command() {
  return Cmd<LockArgs>("lock").about_("锁定分支（禁止 push，临时冻结）").arg(&LockArgs::branch, branch_pos());
}

}  // namespace quarn::cli::repo::branch
