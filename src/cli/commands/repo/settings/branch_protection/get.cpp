// quarnctl repo settings branch-protection get
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct BranchProtection;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::branch_protection {
namespace {

using namespace defs;

struct GetArgs {
  std::string id;
  std::optional<std::string> repo;
};

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get")
      .about_("查看规则详情")
      .after_help_(fields_of<api::BranchProtection>())
      .arg(&GetArgs::id, rule_id_pos())
      .arg(&GetArgs::repo, repo_opt());
}

}  // namespace quarn::cli::repo::settings::branch_protection
