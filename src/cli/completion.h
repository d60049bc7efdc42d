#pragma once
// The `completion` command: the front end answered before any runtime exists,
// and writing the script for a shell.
#include <string>
#include <vector>

#include "cli/commands/completion/args.h"
#include "cli/tree/complete.h"
#include "cli/tree/model.h"

namespace quarn::cli {

// The shell value of the command's record (bash, zsh, fish, powershell, elvish).
using Shell = completion::Shell;

// `args` are the process arguments without the program path, starting with
// "completion" (or "help" "completion"). Writes its output and returns the
// exit status: 0 after help or a script, 2 for a missing shell or a rejected
// command line, 1 when standard output cannot be written (a closed pipe is 0).
int completion_front_end(const std::vector<std::string>& args);

// Writes the script for `shell`, generated from `root` (the full tree, not yet
// prepared), to standard output in one write. A closed pipe is ignored; any
// other write failure prints the error line and throws ExitStatus{1}.
void run_completion(Shell shell, const Command& root);

// The script text run_completion writes.
std::string completion_script(Shell shell, const Command& root);

ShellKind to_shell_kind(Shell shell);

}  // namespace quarn::cli
