// quarnctl issue assignees set
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue::assignees {
namespace {

struct SetArgs {
  std::string number;
  std::vector<std::string> usernames;  // empty clears the list
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("全量替换处理人列表（不在新列表中的会被移除）")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::usernames, csv_pos("usernames", "USERNAME", "新的完整处理人列表（不传 username 表示清空）"));
}

}  // namespace quarn::cli::issue::assignees
