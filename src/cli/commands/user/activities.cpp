// quarnctl user activities
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct ActivitiesArgs {
  std::optional<std::string> username;
  std::optional<std::string> date;
};

// Fetches one user's activity record and prints it either as JSON or as a table of six counts. The
// table goes to out and its heading to err, so redirected output holds the counts alone.
void run(Context& ctx, const ActivitiesArgs& a) {
  const auto& client = ctx.client();
  const std::string user = resolve_target_user(ctx, a.username);
  // The date is passed on as typed, with no format check here; when absent, the query carries no
  // date.
  auto act = api::get_user_activities(client, user, api::ActivitiesQuery{.date = a.date});
  // Returns before the heading, so JSON mode prints none, not even on err.
  if (ctx.json()) return core::print_json(ctx, act);
  ctx.err().print(fmt::format("{} {} 活动汇总:\n", ctx.err().shown_line(user), a.date.value_or("当月")));
  // A count missing from the response prints as 0, so the table cannot tell "absent" from "none".
  auto n = [](const std::optional<std::int64_t>& v) { return v.value_or(0); };
  ctx.out().print(
      fmt::format("  Commits:        {}\n"
                  "  Pull Requests:  {}\n"
                  "  Issues:         {}\n"
                  "  Code Reviews:   {}\n"
                  "  新建仓库:        {}\n"
                  "  新建组织:        {}\n",
                  n(act.commit_count), n(act.pull_request_count), n(act.issues_count), n(act.code_review_count),
                  n(act.repo_count), n(act.group_count)));
}

}  // namespace

// The names listed in the after-help text are a handwritten list, so a change to the record's JSON
// fields has to be repeated here.
Command activities_command() {
  return Cmd<ActivitiesArgs>("activities", run)
      .section_("activity", 1)
      .about_("查看活动汇总")
      .after_help_(
          fields({"code_review_count", "code_reviews", "commit_count", "commits", "group_count", "groups", "issues",
                  "issues_count", "private_score", "pull_request_count", "pull_requests", "repo_count", "repos"}))
      .arg(&ActivitiesArgs::username, pos("username", "USERNAME", kOptionalUser))
      .arg(&ActivitiesArgs::date, opt("date", "DATE", "查询日期（格式 yyyyMM 或 yyyyMMdd，默认当月）").short_('d'));
}

}  // namespace quarn::cli::user
