// quarnctl label pull-list
#include "cli/commands/label/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::label {

// Selecting Pull makes the shared handler call list_pull_labels; pr-list is a second word for the
// same command.
Command pull_list_command() {
  return item_labels_command(LabelledItem::Pull, Command("pull-list").about_("列出某个 PR 的标签").alias("pr-list"),
                             "Pull 编号");
}

}  // namespace quarn::cli::label
