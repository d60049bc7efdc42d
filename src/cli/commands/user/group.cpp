// user: profiles, follows, stars and activity of platform users.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace user {
// These factories are declared here instead of in a shared header. Each definition has to keep
// this name, namespace and signature, or linking fails.
Command me_command();
Command show_command();
Command update_command();
Command emails_command();
Command followers_command();
Command following_command();
Command starred_repos_command();
Command activities_command();
Command calendar_command();
Command activity_detail_command();
}  // namespace user

// The section ids "profile", "social" and "activity" are the ones the subcommands name in their
// own section_() calls, so renaming one means changing both sides. The number given there is
// separate from the order of the sub() calls here.
Command define_user() {
  return top_level_command("user")
      .help_section_("profile", "用户档案")
      .help_section_("social", "社交关系")
      .help_section_("activity", "用户活动")
      .example_("quarnctl user me")
      .example_("quarnctl user show <USERNAME>")
      .example_("quarnctl user calendar --year 2026")
      .example_("quarnctl user followers <USERNAME>")
      .sub(user::me_command())
      .sub(user::show_command())
      .sub(user::update_command())
      .sub(user::emails_command())
      .sub(user::followers_command())
      .sub(user::following_command())
      .sub(user::starred_repos_command())
      .sub(user::activities_command())
      .sub(user::calendar_command())
      .sub(user::activity_detail_command())
      .as_group();
}

}  // namespace quarn::cli
