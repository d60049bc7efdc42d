// quarnctl repo unarchive
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct UnarchiveArgs {
  std::optional<std::string> repo;
};

}  // namespace

Command unarchive_command() {
  return Cmd<UnarchiveArgs>("unarchive").about_("解除仓库归档").arg(&UnarchiveArgs::repo, repo_pos());
}

}  // namespace quarn::cli::repo
