#pragma once
// The global options of a parsed command line. The tree itself is assembled
// by the commands (cli/commands/root_command.h) from the entry table
// (cli/kit/top_level.h).
#include <optional>
#include <string>

#include "cli/tree/matches.h"

namespace quarn::cli {

// The root argument record: the global options.
struct Cli {
  std::optional<std::string> domain;
  std::optional<std::string> repo;
  bool json = false;
  std::optional<std::string> jq;
};

// The global options of the root's parse results.
Cli extract_cli(Matches& m);

}  // namespace quarn::cli
