// quarnctl repo settings branch-protection delete
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::settings::branch_protection {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除分支保护规则")
      .arg(&DeleteArgs::id, rule_id_pos())
      .arg(&DeleteArgs::repo, repo_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::settings::branch_protection
