#pragma once
// The mission path argument most mission commands start with.
#include <string_view>

#include "cli/kit/def_helpers.h"

namespace quarn::cli::mission {

inline Arg mission_pos(const char* help = "任务集路径") { return defs::pos("mission", "MISSION", help).required_(); }

// Refuses a mission path that names no mission before a destructive request:
// "grp" or "grp/" would address the group itself.
void require_mission_path(std::string_view mission);

}  // namespace quarn::cli::mission
