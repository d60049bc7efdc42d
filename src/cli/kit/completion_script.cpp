/*
 * Produces a shell's completion text, from a script embedded at build time when there is one,
 * otherwise generated from the command tree. run_completion chooses between the two and writes
 * either through the same raw, flushed path. The tree is copied only when a script has to be
 * generated.
 */
#include "cli/kit/completion_script.h"

#include <utility>

#include "util/text.h"

namespace quarn::cli {

// Weak: programs without the build-time scripts see a null address.
std::string_view embedded_completion_script(int shell) __attribute__((weak));

void write_completion_text(util::Output& out, std::string_view text) {
  out.raw(text);
  out.flush();
}

ShellKind to_shell_kind(Shell shell) {
  switch (shell) {
    case Shell::Bash: return ShellKind::Bash;
    case Shell::Zsh: return ShellKind::Zsh;
    case Shell::Fish: return ShellKind::Fish;
    case Shell::PowerShell: return ShellKind::PowerShell;
    case Shell::Elvish: return ShellKind::Elvish;
  }
  return ShellKind::Bash;
}

std::string completion_script(Shell shell, Command tree) {
  prepare_completion_tree(tree);
  ShellKind kind = to_shell_kind(shell);
  // The program is always named after the root, whatever name started it.
  std::string script = generate_completion(kind, tree, "quarnctl");
  // The script is already built and nothing below reads the tree, so its contents are dropped
  // before post-processing.
  tree = Command();
  // Only a Zsh script that is valid UTF-8 goes out as generated.
  if (kind == ShellKind::Zsh && util::is_valid_utf8(script)) return script;
  return postprocess_completion(kind, script);
}

std::string_view embedded_completion(Shell shell) {
  // The address is tested first because calling an undefined weak function would jump to null; the
  // empty view makes run_completion generate the script instead.
  if (!embedded_completion_script) return {};
  return embedded_completion_script(static_cast<int>(shell));
}

void run_completion(Shell shell, const Command& root, util::Output& out) {
  if (auto embedded = embedded_completion(shell); !embedded.empty()) return write_completion_text(out, embedded);
  write_completion_text(out, completion_script(shell, root));
}

}  // namespace quarn::cli
