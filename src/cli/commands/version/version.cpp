// quarnctl version: the long version text, as --version prints it.
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/version_text.h"

namespace quarn::cli {
namespace {

void run(Context& ctx, const NoArgs&) { ctx.out().print("quarnctl " + cli_long_version_text() + "\n"); }

}  // namespace

Command define_version() { return Cmd<NoArgs>(top_level_command("version"), run); }

}  // namespace quarn::cli
