// quarnctl user activities
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct ActivitiesArgs {
  std::optional<std::string> username;
  std::optional<std::string> date;
};

}  // namespace

Command activities_command() {
  return Cmd<ActivitiesArgs>("activities")
      .about_("查看活动汇总")
      .after_help_(
          fields({"code_review_count", "code_reviews", "commit_count", "commits", "group_count", "groups", "issues",
                  "issues_count", "private_score", "pull_request_count", "pull_requests", "repo_count", "repos"}))
      .arg(&ActivitiesArgs::username, pos("username", "USERNAME", kOptionalUser))
      .arg(&ActivitiesArgs::date,
           opt("date", "date", "DATE", "查询日期（格式 yyyyMM 或 yyyyMMdd，默认当月）").short_('d'));
}

}  // namespace quarn::cli::user
