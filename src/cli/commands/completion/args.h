#pragma once
#include <optional>

#include "cli/tree/extract.h"
#include "cli/tree/value_enum.h"

namespace quarn::cli::completion {

// The shells the completion generator writes scripts for.
enum class Shell { Bash, Zsh, Fish, PowerShell, Elvish };
QUARN_VALUE_ENUM(Shell, (Bash, "bash"), (Zsh, "zsh"), (Fish, "fish"), (PowerShell, "powershell"), (Elvish, "elvish"))

struct CompletionArgs {
  std::optional<Shell> shell;  // absent: answered by the completion handling
};
QUARN_ARGS(CompletionArgs, shell)

}  // namespace quarn::cli::completion
