// auth: logins on the platform and git's credential helper.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace auth {
// These declarations must match the definitions in namespace quarn::cli::auth by hand: a different
// name or parameter list still compiles here and fails only at link time.
Command login_command();
Command status_command();
Command logout_command();
Command switch_command();
Command token_command();
Command refresh_command();
Command setup_git_command();
Command gitcredential_command();
}  // namespace auth

// Calls each factory above once and attaches its Command to the group. A new subcommand needs both
// a declaration above and a sub() line here to be reachable.
Command define_auth() {
  return top_level_command("auth")
      .help_section_("all", "可用命令")
      .example_("quarnctl auth login")
      .example_("quarnctl auth status")
      .example_("quarnctl auth switch")
      .example_("quarnctl auth token")
      .example_("quarnctl auth logout")
      .sub(auth::login_command())
      .sub(auth::status_command())
      .sub(auth::logout_command())
      .sub(auth::switch_command())
      .sub(auth::token_command())
      .sub(auth::refresh_command())
      .sub(auth::setup_git_command())
      .sub(auth::gitcredential_command())
      .as_group();
}

}  // namespace quarn::cli
