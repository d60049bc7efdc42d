// commit: the commits of a repository and their annotations.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace commit {
Command list_command();
Command show_command();
Command compare_command();
Command changed_files_command();
Command status_command();
Command annotation_group();
}  // namespace commit

Command define_commit() {
  return top_level_command("commit")
      .sub(commit::list_command())
      .sub(commit::show_command())
      .sub(commit::compare_command())
      .sub(commit::changed_files_command())
      .sub(commit::status_command())
      .sub(commit::annotation_group())
      .as_group();
}

}  // namespace quarn::cli
