// registry tag: the tags (versions) of a package.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::registry {
namespace tag {
Command list_command();
Command detail_command();
Command delete_command();
Command provenance_command();
Command security_command();
}  // namespace tag

Command tag_group() {
  return Command("tag")
      .about_("标签管理")
      .sub(tag::list_command())
      .sub(tag::detail_command())
      .sub(tag::delete_command())
      .sub(tag::provenance_command())
      .sub(tag::security_command())
      .as_group();
}

}  // namespace quarn::cli::registry
