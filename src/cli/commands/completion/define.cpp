#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_completion() {
  return Command("completion")
      .about_("生成 Shell 补全脚本")
      .usage_(kCompletionUsage)
      .template_(kCompletionHelpTemplate)
      .arg(opt("shell", "shell", "string", "Shell 类型：{bash|zsh|fish|powershell|elvish}")
               .short_('s')
               .possible({"bash", "zsh", "fish", "powershell", "elvish"})
               .hide_possible_values_());
}

}  // namespace quarn::cli
