// quarnctl issue assignees add
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue::assignees {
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
      .arg(&AddArgs::usernames, csv_pos("usernames", "USERNAME", "一个或多个 username").required_());
}

}  // namespace quarn::cli::issue::assignees
