// quarnctl repo archive
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct ArchiveArgs {
  std::optional<std::string> repo;
  bool yes = false;
};

}  // namespace

Command archive_command() {
  return Cmd<ArchiveArgs>("archive")
      .about_("归档仓库")
      .arg(&ArchiveArgs::repo, repo_pos())
      .arg(&ArchiveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
