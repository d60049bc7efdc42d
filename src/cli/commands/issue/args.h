#pragma once
#include <string>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::issue {

// Until the group's own commands are defined, the words after the group word
// are kept as they were given.
struct PendingArgs {
  std::vector<std::string> words;
};
QUARN_ARGS(PendingArgs, words)

using IssueCommand = PendingArgs;

}  // namespace quarn::cli::issue
