// quarnctl repo rank daily
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::rank {
namespace {

using namespace defs;

struct DailyArgs {
  std::optional<std::string> date;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  std::int64_t top_n = 10;
};

}  // namespace

Command daily_command() {
  return Cmd<DailyArgs>("daily")
      .about_("公仓日榜")
      .after_help_(rank_fields_help())
      .arg(&DailyArgs::date, opt("date", "date", "DATE", "日期（YYYYMMDD 格式，默认昨天）").short_('d'))
      .arg(&DailyArgs::language, rank_language_opt())
      .arg(&DailyArgs::flags, rank_flags_opt())
      .arg(&DailyArgs::top_n, rank_top_opt("取前 N 名（默认 10，上限平台决定）"));
}

}  // namespace quarn::cli::repo::rank
