// quarnctl repo settings branch-protection list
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

struct ListArgs {
  std::optional<std::string> repo;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出分支保护规则")
      .after_help_(fields_of<api::BranchProtection>())
      .arg(&ListArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::branch_protection
