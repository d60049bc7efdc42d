// quarnctl user followers
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

struct ListArgs {
  std::optional<std::string> username;
  // int64_t holds every value the U32 range of --limit allows.
  std::int64_t limit = 100;
};

// The final true selects followers over following.
void run(Context& ctx, const ListArgs& a) { print_follow_list(ctx, a.username, a.limit, true); }

}  // namespace

// follow_list binds &T::username and &T::limit, so ListArgs needs both names.
Command followers_command() {
  return follow_list(Cmd<ListArgs>("followers", run).section_("social", 1), "查看粉丝列表");
}

}  // namespace quarn::cli::user
