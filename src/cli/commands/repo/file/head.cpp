// quarnctl repo file head
#include "api/records/git.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::cli::repo::file {

Command head_command() {
  return Cmd<NoArgs>("head").about_("查仓库默认分支（HEAD）").after_help_(defs::fields_of<api::HeadRef>());
}

}  // namespace quarn::cli::repo::file
