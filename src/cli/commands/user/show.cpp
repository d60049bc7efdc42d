// quarnctl user show
#include <string>

#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct ShowArgs {
  // Not optional: the argument is marked required_() below.
  std::string username;
};

// Looks the user up by name, where me asks for the signed-in account. From there on both follow
// the same path to JSON or labelled text.
void run(Context& ctx, const ShowArgs& a) {
  auto u = api::get_user(ctx.client(), a.username);
  if (ctx.json()) return core::print_json(ctx, u);
  print_user_profile(ctx, u);
}

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show", run)
      .section_("profile", 2)
      .about_("查看指定用户档案")
      .after_help_(profile_fields())
      .arg(&ShowArgs::username, pos("username", "USERNAME", "用户名（必填）").required_());
}

}  // namespace quarn::cli::user
