// repo: repositories, their branches, tags, members, settings and boards.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace repo {
// Assembles the `repo` command tree from builder functions, which are declared here by hand
// instead of through a header. A declaration whose name or namespace differs from its definition
// therefore shows up only when linking. define_repo calls each builder once and attaches the
// returned Command, while texts, options and handlers stay with the builders.
Command list_command();
Command create_command();
Command view_command();
Command edit_command();
Command clone_command();
Command delete_command();
Command archive_command();
Command asset_group();
Command branch_group();
Command code_issue_group();
Command contributors_group();
Command events_command();
Command file_group();
Command fork_command();
Command stars_command();
Command gitignore_group();
Command license_group();
Command member_group();
Command pin_group();
Command rank_group();
Command search_command();
Command security_command();
Command set_default_command();
Command settings_group();
Command tag_group();
Command transfer_command();
Command unarchive_command();
}  // namespace repo

// The section keys registered here are the ones subcommands name in their own section_ calls, as
// fork_command does with "branch_tag" and pin_group with "manage"; renaming a key means changing
// it there too. A new subcommand needs a declaration above as well as a sub line here. The
// function sits outside namespace repo, hence the repo:: prefix on the builders.
Command define_repo() {
  return top_level_command("repo")
      .help_section_("core", "常用命令")
      .help_section_("branch_tag", "分支与标签")
      .help_section_("manage", "管理")
      .example_("quarnctl repo list")
      .example_("quarnctl repo create my-project --public")
      .example_("quarnctl repo view")
      .example_("quarnctl repo clone halm/quarnctl/quarnctl")
      .example_("quarnctl repo edit --description '项目描述'")
      .example_("quarnctl repo member list")
      .sub(repo::list_command())
      .sub(repo::create_command())
      .sub(repo::view_command())
      .sub(repo::edit_command())
      .sub(repo::clone_command())
      .sub(repo::delete_command())
      .sub(repo::archive_command())
      .sub(repo::asset_group())
      .sub(repo::branch_group())
      .sub(repo::code_issue_group())
      .sub(repo::contributors_group())
      .sub(repo::events_command())
      .sub(repo::file_group())
      .sub(repo::fork_command())
      .sub(repo::stars_command())
      .sub(repo::gitignore_group())
      .sub(repo::license_group())
      .sub(repo::member_group())
      .sub(repo::pin_group())
      .sub(repo::rank_group())
      .sub(repo::search_command())
      .sub(repo::security_command())
      .sub(repo::set_default_command())
      .sub(repo::settings_group())
      .sub(repo::tag_group())
      .sub(repo::transfer_command())
      .sub(repo::unarchive_command())
      .as_group();
}

}  // namespace quarn::cli
