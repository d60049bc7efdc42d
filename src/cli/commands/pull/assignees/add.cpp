// quarnctl pr assignees add
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::assignees {
namespace {

struct AddArgs {
  std::string number;
  std::vector<std::string> usernames;
};

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add")
      .about_("添加处理人（不替换已有，单次最多 8 人）")
      .arg(&AddArgs::number, number_pos())
      .arg(&AddArgs::usernames,
           csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔；QUARN 限单次最多 8 人）")
               .required_());
}

}  // namespace quarn::cli::pull::assignees
