/*
 * Maps each shell to its word and its script generator, and copies global arguments down the
 * command tree.
 */
#include "cli/tree/complete.h"

namespace quarn::cli {

std::string_view shell_word(ShellKind s) {
  switch (s) {
    case ShellKind::Bash: return "bash";
    case ShellKind::Elvish: return "elvish";
    case ShellKind::Fish: return "fish";
    case ShellKind::PowerShell: return "powershell";
    case ShellKind::Zsh: return "zsh";
  }
  return "bash";
}

std::string generate_completion(ShellKind shell, const Command& root, std::string_view bin) {
  switch (shell) {
    case ShellKind::Bash: return generate_bash(root, bin);
    case ShellKind::Elvish: return generate_elvish(root, bin);
    case ShellKind::Fish: return generate_fish(root, bin);
    case ShellKind::PowerShell: return generate_powershell(root, bin);
    case ShellKind::Zsh: return generate_zsh(root, bin);
  }
  return {};
}

void propagate_global_args(Command& cmd) {
  // These pointers stay good because the loop below appends to the sub-commands' vectors, not to
  // cmd.args.
  std::vector<const Arg*> globals;
  for (auto& a : cmd.args)
    if (a.global) globals.push_back(&a);
  for (auto& sub : cmd.subcommands) {
    for (auto* g : globals) {
      bool own = false;
      for (auto& a : sub.args) own = own || a.id == g->id;
      if (!own) sub.args.push_back(*g);
    }
    // Recursing after the copy lets the next level see the copied globals as its parent's own, so
    // they reach every depth.
    propagate_global_args(sub);
  }
}

}  // namespace quarn::cli
