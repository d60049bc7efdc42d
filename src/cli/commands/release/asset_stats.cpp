// quarnctl release asset-stats
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Release;
}  // namespace quarn::api

namespace quarn::cli::release {

// --json prints the releases themselves, hence their field list.
Command asset_stats_command() {
  return Cmd<NoArgs>("asset-stats").about_("统计 Release 附件大小").after_help_(defs::fields_of<api::Release>());
}

}  // namespace quarn::cli::release
