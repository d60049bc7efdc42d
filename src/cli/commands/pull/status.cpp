// quarnctl pr status
#include "cli/commands/def_helpers.h"

namespace quarn::cli::pull {

Command status_command() { return Cmd<NoArgs>("status").about_("显示与我相关的 PR 状态概览"); }

}  // namespace quarn::cli::pull
