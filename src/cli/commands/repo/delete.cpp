// quarnctl repo delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string repo;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除仓库")
      .arg(&DeleteArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
