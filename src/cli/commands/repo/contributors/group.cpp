// repo contributors: who commits, and how much over time.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace contributors {
Command top_command();
Command trend_command();
}  // namespace contributors

Command contributors_group() {
  return Command("contributors")
      .section_("manage", 5)
      .about_("贡献者排行与趋势")
      .sub(contributors::top_command())
      .sub(contributors::trend_command())
      .as_group();
}

}  // namespace quarn::cli::repo
