// quarnctl asset stats
#include "cli/commands/def_helpers.h"

namespace quarn::cli::asset {

Command stats_command() { return Cmd<NoArgs>("stats").about_("统计仓库所有 Commit 附件大小"); }

}  // namespace quarn::cli::asset
