// quarnctl repo file head
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct HeadRef;
}  // namespace quarn::api

namespace quarn::cli::repo::file {

Command head_command() {
  return Cmd<NoArgs>("head").about_("查仓库默认分支（HEAD）").after_help_(defs::fields_of<api::HeadRef>());
}

}  // namespace quarn::cli::repo::file
