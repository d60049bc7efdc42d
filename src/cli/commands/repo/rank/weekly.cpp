// quarnctl repo rank weekly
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

struct WeeklyArgs {
  // Sent as typed, so a date that is not a Monday is passed on too; run does not shift it to the
  // start of its week.
  std::optional<std::string> start;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  std::int64_t top_n = 10;
};

// Moves the options into the query and prints the reply with the shared printer, so a new output
// column belongs there and not here.
void run(Context& ctx, const WeeklyArgs& a) {
  // The boards are platform-wide: no repository is resolved.
  api::WeeklyRankQuery q;
  q.language = a.language;
  q.flags = a.flags;
  q.start = a.start;
  q.top_n = a.top_n;
  print_rank_result(ctx, api::get_weekly_rank(ctx.client(), q));
}

}  // namespace

// The cast-free member pointers tie each option to its WeeklyArgs field, so both must keep
// matching types.
Command weekly_command() {
  return Cmd<WeeklyArgs>("weekly", run)
      .about_("公仓周榜")
      .after_help_(rank_fields_help())
      .arg(&WeeklyArgs::start, opt("start", "START", "周一日期（YYYYMMDD 格式，默认本周）").short_('s'))
      .arg(&WeeklyArgs::language, rank_language_opt())
      .arg(&WeeklyArgs::flags, rank_flags_opt())
      .arg(&WeeklyArgs::top_n, rank_top_opt("取前 N 名（默认 10）"));
}

}  // namespace quarn::cli::repo::rank
