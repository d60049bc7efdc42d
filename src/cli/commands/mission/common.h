#pragma once
// The mission path argument most mission commands start with.
#include "cli/commands/def_helpers.h"

namespace quarn::cli::mission {

inline Arg mission_pos(const char* help = "任务集路径") { return defs::pos("mission", "MISSION", help).required_(); }

}  // namespace quarn::cli::mission
