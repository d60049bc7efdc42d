// quarnctl issue status
#include "cli/commands/def_helpers.h"

namespace quarn::cli::issue {

Command status_command() { return Cmd<NoArgs>("status").about_("显示与我相关的 Issue 状态概览"); }

}  // namespace quarn::cli::issue
