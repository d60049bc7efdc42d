// quarnctl user me
#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

// Asks for the signed-in user's own profile, so no name is needed; show prints its result through
// the same function.
void run(Context& ctx, const NoArgs&) {
  auto u = api::get_user_info(ctx.client());
  if (ctx.json()) return core::print_json(ctx, u);
  print_user_profile(ctx, u);
}

}  // namespace

Command me_command() {
  return Cmd<NoArgs>("me", run).section_("profile", 1).about_("查看当前用户档案").after_help_(profile_fields());
}

}  // namespace quarn::cli::user
