// repo rank: the boards of public repositories.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace rank {
Command daily_command();
Command weekly_command();
Command monthly_command();
Command annual_command();
Command languages_command();
}  // namespace rank

Command rank_group() {
  return Command("rank")
      .section_("manage", 11)
      .about_("公仓排行榜")
      .sub(rank::daily_command())
      .sub(rank::weekly_command())
      .sub(rank::monthly_command())
      .sub(rank::annual_command())
      .sub(rank::languages_command())
      .as_group();
}

}  // namespace quarn::cli::repo
