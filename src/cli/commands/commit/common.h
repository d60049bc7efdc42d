#pragma once
// What the commit commands share: the commit a command acts on.
#include "cli/commands/def_helpers.h"

namespace quarn::cli::commit {

inline constexpr const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";

inline Arg sha_pos() { return defs::pos("sha", "SHA", kShaHelp); }

}  // namespace quarn::cli::commit
