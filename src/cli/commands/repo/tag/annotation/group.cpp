// repo tag annotation: key/value metadata on a tag.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo::tag {
namespace annotation {
Command list_command();
Command set_command();
Command delete_command();
}  // namespace annotation

Command annotation_group() {
  return Command("annotation")
      .about_("Tag 元数据（annotations）管理")
      .sub(annotation::list_command())
      .sub(annotation::set_command())
      .sub(annotation::delete_command())
      .as_group();
}

}  // namespace quarn::cli::repo::tag
