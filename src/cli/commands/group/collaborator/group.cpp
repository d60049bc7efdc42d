// group collaborator: an organisation's outside collaborators.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::group {
namespace collaborator {
Command list_command();
Command update_command();
Command remove_command();
}  // namespace collaborator

Command collaborator_group() {
  return Command("collaborator")
      .section_("access", 4)
      .about_("管理外部贡献者")
      .sub(collaborator::list_command())
      .sub(collaborator::update_command())
      .sub(collaborator::remove_command())
      .as_group();
}

}  // namespace quarn::cli::group
