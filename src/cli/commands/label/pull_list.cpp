// quarnctl label pull-list
#include "cli/commands/def_helpers.h"
#include "cli/commands/label/common.h"

namespace quarn::cli::label {

Command pull_list_command() {
  return item_labels_command(LabelledItem::Pull, Command("pull-list").about_("列出某个 PR 的标签").alias("pr-list"),
                             "Pull 编号");
}

}  // namespace quarn::cli::label
