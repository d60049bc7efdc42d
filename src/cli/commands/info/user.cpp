// quarnctl info user: the signed-in user's full profile.
#include "api/ops/users.h"
#include "cli/commands/info/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Fetches the signed-in user's profile with one API call and prints it either as JSON or as two
// cards of label and value lines. The command built at the end hands control to run, and the
// result type that run prints also supplies the field list shown after the help text.
struct UsersResult;
}  // namespace quarn::api

namespace quarn::cli::info {
namespace {

using namespace defs;

void run(Context& ctx, const NoArgs&) {
  api::UsersResult u = api::get_user_info(ctx.client());
  // Returning here keeps the card text out of JSON output; the fetch above is shared by both
  // forms.
  if (ctx.json()) {
    core::print_json(ctx, api::serialize_users_result(u));
    return;
  }
  constexpr long kWidth = 60;
  // One label width serves both cards, so their values share a column; the longest label, "Public
  // Repos", has 12 characters and fits within 16.
  constexpr std::size_t kLabel = 16;
  print_lines(ctx, {
                       "",
                       card_header("🆔", "IDENTITY", kWidth),
                       field_line("ID", value_or_dash(ctx, u.id), kLabel),
                       field_line("Username", value_or_dash(ctx, u.username), kLabel),
                       field_line("Nickname", value_or_dash(ctx, u.nickname), kLabel),
                       field_line("Email", value_or_dash(ctx, u.email), kLabel),
                       field_line("Bio", value_or_dash(ctx, u.bio), kLabel),
                       field_line("Company", value_or_dash(ctx, u.company), kLabel),
                       field_line("Location", value_or_dash(ctx, u.location), kLabel),
                       field_line("Site", value_or_dash(ctx, u.site), kLabel),
                       "",
                       card_header("📊", "STATS", kWidth),
                       field_line("Followers", number(u.follower_count), kLabel),
                       field_line("Following", number(u.follow_count), kLabel),
                       field_line("Stars Given", number(u.stars_count), kLabel),
                       field_line("Public Repos", number(u.public_repo_count), kLabel),
                       field_line("Total Repos", number(u.repo_count), kLabel),
                       field_line("Public Pkgs", number(u.public_registry_count), kLabel),
                       "",
                   });
}

}  // namespace

Command user_command() {
  return Cmd<NoArgs>("user", run).about_("当前认证用户的完整 profile").after_help_(fields_of<api::UsersResult>());
}

}  // namespace quarn::cli::info
