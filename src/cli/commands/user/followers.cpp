// quarnctl user followers
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {
namespace {

struct ListArgs {
  std::optional<std::string> username;
  std::int64_t limit = 100;
};

}  // namespace

Command followers_command() { return follow_list(Cmd<ListArgs>("followers"), "查看粉丝列表"); }

}  // namespace quarn::cli::user
