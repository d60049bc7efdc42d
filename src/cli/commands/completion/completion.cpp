// quarnctl completion: the shell completion script. The process main answers
// this command before any runtime exists; this run function serves the
// command when an alias expands to it.
#include <optional>

#include "cli/commands/definitions.h"
#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli {
namespace {

using namespace defs;

struct CompletionArgs {
  std::optional<Shell> shell;
};

void run(Context& ctx, const CompletionArgs& a) {
  if (!a.shell) {
    ctx.err().print(completion_missing_shell_text());
    throw ExitStatus{2};
  }
  run_completion(*a.shell, build_root_command(), ctx.out());
}

}  // namespace

Command define_completion() {
  return Cmd<CompletionArgs>(top_level_command("completion"), run)
      .usage_(kCompletionUsage)
      .template_(kCompletionHelpTemplate)
      .arg(&CompletionArgs::shell, opt("shell", "string", "Shell 类型：{bash|zsh|fish|powershell|elvish}")
                                       .short_('s')
                                       .possible({"bash", "elvish", "fish", "powershell", "zsh"})
                                       .hide_possible_values_());
}

}  // namespace quarn::cli
