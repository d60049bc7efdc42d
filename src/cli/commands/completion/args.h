#pragma once
#include <optional>

#include "cli/tree/extract.h"
#include "cli/tree/value_enum.h"

namespace quarn::cli::completion {

// The shells the completion generator writes scripts for.
enum class Shell { Bash, Elvish, Fish, PowerShell, Zsh };
QUARN_VALUE_ENUM(Shell, (Bash, "bash"), (Elvish, "elvish"), (Fish, "fish"), (PowerShell, "powershell"), (Zsh, "zsh"))

struct CompletionArgs {
  std::optional<Shell> shell;  // absent: answered by the completion handling
};
QUARN_ARGS(CompletionArgs, shell)

}  // namespace quarn::cli::completion
