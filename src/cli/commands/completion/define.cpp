/*
 * Declares the completion command with its own usage line and help template. The shell option
 * accepts five names, hidden from the generated help because its text already lists them.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_completion() {
  return top_level_command("completion")
      .usage_(kCompletionUsage)
      .template_(kCompletionHelpTemplate)
      .arg(opt("shell", "shell", "string", "Shell 类型：{bash|zsh|fish|powershell|elvish}")
               .short_('s')
               .possible({"bash", "elvish", "fish", "powershell", "zsh"})
               .hide_possible_values_());
}

}  // namespace quarn::cli
