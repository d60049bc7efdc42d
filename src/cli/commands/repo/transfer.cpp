// quarnctl repo transfer
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct TransferArgs {
  std::string repo;
  std::string target;
  bool yes = false;
};

}  // namespace

Command transfer_command() {
  return Cmd<TransferArgs>("transfer")
      .about_("转移仓库")
      .arg(&TransferArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&TransferArgs::target, opt("target", "target", "TARGET", "目标组织").short_('t').required_())
      .arg(&TransferArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
