#pragma once
// Arguments several build commands share.
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {

inline Arg sn_pos(const char* help = "构建号") { return defs::pos("sn", "SN", help).required_(); }
inline Arg pipeline_pos() { return defs::pos("pipeline_id", "PIPELINE_ID", "流水线 ID").required_(); }

}  // namespace quarn::cli::build
