// quarnctl pr labels add
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::labels {
namespace {

struct AddArgs {
  std::string number;
  std::vector<std::string> labels;
};

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add")
      .about_("添加标签（不替换已有）")
      .arg(&AddArgs::number, number_pos())
      .arg(&AddArgs::labels, csv_pos("labels", "NAME", "一个或多个标签名").required_());
}

}  // namespace quarn::cli::pull::labels
