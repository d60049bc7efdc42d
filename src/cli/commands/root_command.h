#pragma once
// The whole command tree, assembled from the top-level entries' builders:
// the root with its global options and the thirty entries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/model.h"

namespace quarn::cli {

// The complete definition of the command line, not yet parsed.
Command build_root_command();
// Adds the thirty top-level entries to a root that has its global options.
Command add_top_level_subcommands(Command root);
// The same root with only the entries that one of `words` names (by word or
// alias) built in full; each other entry is its top_level_command, which
// holds all that a root-level page or error shows of it, and the parser
// enters an entry only on a word naming it. A run parses its command line
// against this tree instead of building all thirty groups.
Command build_root_command_for(const std::vector<std::string>& words);

// The definition of the one top-level entry `word` names (by word or alias),
// built alone; none for other words.
std::optional<Command> build_top_level_entry(std::string_view word);

}  // namespace quarn::cli
