// quarnctl user calendar
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct CalendarArgs {
  std::optional<std::string> username;
  std::optional<std::string> year;
};

}  // namespace

Command calendar_command() {
  return Cmd<CalendarArgs>("calendar")
      .about_("查看用户活跃日历")
      .after_help_(
          sections(
              {{"<日期>", {"commit_count", "issues_count", "pr_count", "score", "valid_cr_count", "valid_pr_count"}}}) +
          "\n\n顶层 key 为日期字符串（如 20260101）。")
      .arg(&CalendarArgs::username, pos("username", "USERNAME", kOptionalUser))
      .arg(&CalendarArgs::year, opt("year", "year", "YYYY", "查询年份（默认当前年）"));
}

}  // namespace quarn::cli::user
