// quarnctl release latest
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Release;
}  // namespace quarn::api

namespace quarn::cli::release {

Command latest_command() {
  return Cmd<NoArgs>("latest")
      .about_("查看最新 Release（alias：`view --latest`）")
      .after_help_(defs::fields_of<api::Release>());
}

}  // namespace quarn::cli::release
