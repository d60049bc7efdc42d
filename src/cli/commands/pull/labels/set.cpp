// quarnctl pr labels set
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::labels {
namespace {

struct SetArgs {
  std::string number;
  std::vector<std::string> labels;  // empty clears them
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("全量替换标签列表（不在新列表中的会被移除）")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::labels, csv_pos("labels", "NAME", "新的完整标签列表（不传表示清空，等同 `clear` 命令）"));
}

}  // namespace quarn::cli::pull::labels
