// quarnctl repo rank daily
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/repo_parts.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/rank/print.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::rank {
namespace {

using namespace defs;

// The defaults here are what run sends on when an option is omitted: three empty optionals and a
// count of 10.
struct DailyArgs {
  // Passed on as the text the user typed; run neither parses it nor fills in yesterday when it is
  // empty.
  std::optional<std::string> date;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  std::int64_t top_n = 10;
};

// Builds the query and leaves all output, including the empty-board note, to print_rank_result. No
// range check is applied to top_n here.
void run(Context& ctx, const DailyArgs& a) {
  // The boards are platform-wide: no repository is resolved.
  api::DailyRankQuery q;
  q.language = a.language;
  q.flags = a.flags;
  q.date = a.date;
  q.top_n = a.top_n;
  print_rank_result(ctx, api::get_daily_rank(ctx.client(), q));
}

}  // namespace

Command daily_command() {
  return Cmd<DailyArgs>("daily", run)
      .about_("公仓日榜")
      .after_help_(rank_fields_help())
      .arg(&DailyArgs::date, opt("date", "DATE", "日期（YYYYMMDD 格式，默认昨天）").short_('d'))
      .arg(&DailyArgs::language, rank_language_opt())
      .arg(&DailyArgs::flags, rank_flags_opt())
      .arg(&DailyArgs::top_n, rank_top_opt("取前 N 名（默认 10，上限平台决定）"));
}

}  // namespace quarn::cli::repo::rank
