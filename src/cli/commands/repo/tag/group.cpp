// repo tag: the repository's git tags.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace tag {
// Builds the tag command from four commands and the nested annotation group. The builders are
// declared here by hand, so each signature must match its definition in namespace tag.
Command list_command();
Command view_command();
Command create_command();
Command delete_command();
Command annotation_group();
}  // namespace tag

Command tag_group() {
  return Command("tag")
      .section_("branch_tag", 2)
      .about_("管理 Git Tag")
      .sub(tag::list_command())
      .sub(tag::view_command())
      .sub(tag::create_command())
      .sub(tag::delete_command())
      .sub(tag::annotation_group())
      .as_group();
}

}  // namespace quarn::cli::repo
