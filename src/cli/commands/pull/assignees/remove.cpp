// quarnctl pr assignees remove
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::assignees {
namespace {

struct RemoveArgs {
  std::string number;
  std::vector<std::string> usernames;
};

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove")
      .about_("移除处理人（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::number, number_pos())
      .arg(&RemoveArgs::usernames,
           csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔）").required_());
}

}  // namespace quarn::cli::pull::assignees
