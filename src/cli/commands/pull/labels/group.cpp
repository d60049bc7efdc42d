// pr labels: the labels on a pull request.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::pull {
namespace labels {
Command list_command();
Command add_command();
Command remove_command();
Command set_command();
Command clear_command();
}  // namespace labels

Command labels_group() {
  return Command("labels")
      .section_("inspect", 6)
      .about_("管理 PR 标签")
      .sub(labels::list_command())
      .sub(labels::add_command())
      .sub(labels::remove_command())
      .sub(labels::set_command())
      .sub(labels::clear_command())
      .as_group();
}

}  // namespace quarn::cli::pull
