// quarnctl user emails
#include "cli/commands/def_helpers.h"

namespace quarn::cli::user {

Command emails_command() {
  return Cmd<NoArgs>("emails")
      .about_("列出自己的邮箱")
      .after_help_(defs::fields({"contact_email", "email", "emails", "system_email", "system_email_contact"}));
}

}  // namespace quarn::cli::user
