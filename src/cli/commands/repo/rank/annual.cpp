// quarnctl repo rank annual
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::rank {
namespace {

using namespace defs;

struct AnnualArgs {
  std::optional<std::string> year;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  std::int64_t top_n = 10;
};

}  // namespace

Command annual_command() {
  return Cmd<AnnualArgs>("annual")
      .about_("公仓年榜")
      .after_help_(rank_fields_help())
      .arg(&AnnualArgs::year, opt("year", "year", "YEAR", "年份（YYYY 格式，默认本年）").short_('y'))
      .arg(&AnnualArgs::language, rank_language_opt())
      .arg(&AnnualArgs::flags, rank_flags_opt())
      .arg(&AnnualArgs::top_n, rank_top_opt("取前 N 名（默认 10）"));
}

}  // namespace quarn::cli::repo::rank
