// commit annotation: key / value metadata attached to commits.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::commit {
namespace annotation {
Command list_command();
Command set_command();
Command delete_command();
}  // namespace annotation

Command annotation_group() {
  return Command("annotation")
      .about_("管理 Commit 元数据")
      .sub(annotation::list_command())
      .sub(annotation::set_command())
      .sub(annotation::delete_command())
      .as_group();
}

}  // namespace quarn::cli::commit
