// quarnctl repo rank annual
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

struct AnnualArgs {
  // Stays empty when --year is left out, and run passes it on empty, so no default year is
  // computed in this command.
  std::optional<std::string> year;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  // The help text of the top_n option quotes this 10 as a separate literal, so change both
  // together.
  std::int64_t top_n = 10;
};

// Copies the options one by one into the query and hands the reply straight to the shared printer,
// which decides between JSON and a table.
void run(Context& ctx, const AnnualArgs& a) {
  // The boards are platform-wide: no repository is resolved.
  api::AnnualRankQuery q;
  q.language = a.language;
  q.flags = a.flags;
  q.year = a.year;
  q.top_n = a.top_n;
  print_rank_result(ctx, api::get_annual_rank(ctx.client(), q));
}

}  // namespace

Command annual_command() {
  return Cmd<AnnualArgs>("annual", run)
      .about_("公仓年榜")
      .after_help_(rank_fields_help())
      .arg(&AnnualArgs::year, opt("year", "YEAR", "年份（YYYY 格式，默认本年）").short_('y'))
      .arg(&AnnualArgs::language, rank_language_opt())
      .arg(&AnnualArgs::flags, rank_flags_opt())
      .arg(&AnnualArgs::top_n, rank_top_opt("取前 N 名（默认 10）"));
}

}  // namespace quarn::cli::repo::rank
