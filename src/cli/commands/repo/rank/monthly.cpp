// quarnctl repo rank monthly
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

struct MonthlyArgs {
  // Handed on exactly as typed, for example 202403. When it is empty, the current month promised
  // in the help is not worked out here.
  std::optional<std::string> month;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  std::int64_t top_n = 10;
};

// Translates the options into a query without checking them, then lets the shared printer handle
// JSON, an empty board and the table.
void run(Context& ctx, const MonthlyArgs& a) {
  // The boards are platform-wide: no repository is resolved.
  api::MonthlyRankQuery q;
  q.language = a.language;
  q.flags = a.flags;
  q.month = a.month;
  q.top_n = a.top_n;
  print_rank_result(ctx, api::get_monthly_rank(ctx.client(), q));
}

}  // namespace

// Language, flags and top_n come from shared option builders, so a change to those builders alters
// this command as well; only the month option is defined locally.
Command monthly_command() {
  return Cmd<MonthlyArgs>("monthly", run)
      .about_("公仓月榜")
      .after_help_(rank_fields_help())
      .arg(&MonthlyArgs::month, opt("month", "MONTH", "月份（YYYYMM 格式，默认本月）").short_('m'))
      .arg(&MonthlyArgs::language, rank_language_opt())
      .arg(&MonthlyArgs::flags, rank_flags_opt())
      .arg(&MonthlyArgs::top_n, rank_top_opt("取前 N 名（默认 10）"));
}

}  // namespace quarn::cli::repo::rank
