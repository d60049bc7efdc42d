#pragma once
// Routes the chosen top-level command to its handler; `version`, `completion`
// and external commands (extensions) are answered here.
#include "cli/root.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli {

// `root` is the command tree the line was parsed with (version text,
// completion scripts). Throws what the handler throws; an extension's status
// and `completion` without a shell end through quarn::ExitStatus.
void dispatch(core::Context& ctx, const Commands& command, const Command& root);

}  // namespace quarn::cli
