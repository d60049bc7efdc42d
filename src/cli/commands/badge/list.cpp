// quarnctl badge list
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Badge;
}  // namespace quarn::api

namespace quarn::cli::badge {

Command list_command() { return Cmd<NoArgs>("list").about_("列出仓库徽章").after_help_(defs::fields_of<api::Badge>()); }

}  // namespace quarn::cli::badge
