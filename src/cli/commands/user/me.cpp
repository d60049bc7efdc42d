// quarnctl user me
#include "cli/commands/def_helpers.h"
#include "cli/commands/user/common.h"

namespace quarn::cli::user {

Command me_command() { return Cmd<NoArgs>("me").about_("查看当前用户档案").after_help_(profile_fields()); }

}  // namespace quarn::cli::user
