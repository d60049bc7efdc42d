// quarnctl pr labels remove
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::labels {
namespace {

struct RemoveArgs {
  std::string number;
  std::vector<std::string> labels;
};

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove")
      .about_("移除指定标签（按名字单个删，alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::number, number_pos())
      .arg(&RemoveArgs::labels, csv_pos("labels", "NAME", "一个或多个标签名（循环逐个删）").required_());
}

}  // namespace quarn::cli::pull::labels
