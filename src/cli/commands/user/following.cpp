// quarnctl user following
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
  // Wide enough for the full U32 range of --limit.
  std::int64_t limit = 100;
};

// The final false selects the users being followed, along with the matching empty note.
void run(Context& ctx, const ListArgs& a) { print_follow_list(ctx, a.username, a.limit, false); }

}  // namespace

// follow_list supplies the description, help and both arguments.
Command following_command() {
  return follow_list(Cmd<ListArgs>("following", run).section_("social", 2), "查看关注列表");
}

}  // namespace quarn::cli::user
