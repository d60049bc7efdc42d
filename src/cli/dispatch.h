#pragma once
// Running the command a parse chose.
#include "cli/kit/command.h"

namespace quarn::cli {

// Runs the command the parse results chose, at any depth below `root`: the
// extension of that name for a word that names no command. Throws what the
// run function throws.
void dispatch(Context& ctx, const Command& root, Matches& m);

}  // namespace quarn::cli
