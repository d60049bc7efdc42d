// quarnctl workspace clean
#include "cli/commands/def_helpers.h"

namespace quarn::cli::workspace {

Command clean_command() { return Cmd<NoArgs>("clean").about_("批量清理已关闭的工作区（默认清理 status=closed）"); }

}  // namespace quarn::cli::workspace
