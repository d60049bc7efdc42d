// pr: the pull requests of a repository.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace pull {
// Assembles the `pr` command from factories that live in the sibling command sources. They are
// declared here by hand instead of through a header, so a factory defined under another name or
// parameter list shows up as a link error. define_pull calls each one once and attaches the
// result.
Command list_command();
Command status_command();
Command create_command();
Command view_command();
Command edit_command();
Command merge_command();
Command close_command();
Command reopen_command();
Command comment_command();
Command review_command();
Command commits_command();
Command files_command();
Command checks_command();
Command checkout_command();
Command assignees_group();
Command labels_group();
Command review_comments_command();
}  // namespace pull

// The section keys are plain strings that the subcommands repeat: edit passes "core", review
// passes "review" and files passes "inspect". Renaming a key here means changing it in those
// factories as well.
Command define_pull() {
  return top_level_command("pr")
      .help_section_("core", "常用命令")
      .help_section_("review", "协作与审查")
      .help_section_("inspect", "查看与操作")
      .example_("quarnctl pr list")
      .example_("quarnctl pr create -b main -t '新功能' -B feature-branch")
      .example_("quarnctl pr view 42")
      .example_("quarnctl pr merge 42 --squash")
      .example_("quarnctl pr checks 42")
      .example_("quarnctl pr review 42 --approve")
      .sub(pull::list_command())
      .sub(pull::status_command())
      .sub(pull::create_command())
      .sub(pull::view_command())
      .sub(pull::edit_command())
      .sub(pull::merge_command())
      .sub(pull::close_command())
      .sub(pull::reopen_command())
      .sub(pull::comment_command())
      .sub(pull::review_command())
      .sub(pull::commits_command())
      .sub(pull::files_command())
      .sub(pull::checks_command())
      .sub(pull::checkout_command())
      .sub(pull::assignees_group())
      .sub(pull::labels_group())
      .sub(pull::review_comments_command())
      .as_group();
}

}  // namespace quarn::cli
