// quarnctl repo branch delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string branch;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除分支")
      .alias("rm")
      .arg(&DeleteArgs::branch, branch_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::branch
