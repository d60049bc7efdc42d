#include "cli/commands/definitions.h"

namespace quarn::cli {

Command define_version() { return Command("version").about_("显示版本信息"); }

}  // namespace quarn::cli
