// quarnctl label issue-list
#include "cli/commands/label/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::label {

// Selecting Issue makes the shared handler call list_issue_labels and say "Issue" in its empty
// note.
Command issue_list_command() {
  return item_labels_command(LabelledItem::Issue, Command("issue-list").about_("列出某个 Issue 的标签"), "Issue 编号");
}

}  // namespace quarn::cli::label
