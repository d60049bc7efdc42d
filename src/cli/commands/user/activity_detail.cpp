// quarnctl user activity-detail
#include <optional>
#include <string>

#include <utility>

#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

// Only username may be missing. The other three are plain strings because their options are marked
// required_() below, so run has no fallback for them.
struct ActivityDetailArgs {
  std::optional<std::string> username;
  std::string activity_type;
  std::string repo;
  std::string date;
};

// Without a USERNAME, resolve_target_user sends a profile request first, so the command then makes
// two calls instead of one. The type, repository path and date go to the API as typed.
void run(Context& ctx, const ActivityDetailArgs& a) {
  const auto& client = ctx.client();
  const std::string user = resolve_target_user(ctx, a.username);
  auto entries = api::get_user_repo_activities(client, user, a.activity_type,
                                               api::RepoActivitiesQuery{.slug = a.repo, .date = a.date});
  // No text view: the entries print as JSON either way.
  core::print_json(ctx, json::Value(json::Array(std::move(entries))));
}

}  // namespace

// Each member pointer ties an option to the field run reads. The accepted activity types are named
// in the help text only, with no possible() list.
Command activity_detail_command() {
  return Cmd<ActivityDetailArgs>("activity-detail", run)
      .section_("activity", 3)
      .about_("查看仓库活动详情")
      .arg(&ActivityDetailArgs::username, pos("username", "USERNAME", kOptionalUser))
      .arg(&ActivityDetailArgs::activity_type,
           opt("activity_type", "type", "ACTIVITY_TYPE", "活动类型（commit/pr/issue/review）").short_('t').required_())
      .arg(&ActivityDetailArgs::repo, opt("repo", "REPO", "仓库路径").short_('r').required_().shadows_global_())
      .arg(&ActivityDetailArgs::date,
           opt("date", "DATE", "查询日期（格式 yyyyMM 或 yyyyMMdd）").short_('d').required_());
}

}  // namespace quarn::cli::user
