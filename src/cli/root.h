#pragma once
// The whole command line: the root command with its global options, the
// table of top-level entries and the extraction of the global options.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/matches.h"
#include "cli/tree/model.h"

namespace quarn::cli {

// One top-level entry as the root help page shows it, with the builder of its
// complete command. The word, about text and visible aliases live here only:
// each builder starts from top_level_command(word), so the page can be laid
// out without building the tree.
struct TopLevelEntry {
  std::string_view word;
  std::string_view about;
  std::array<std::string_view, 2> visible_aliases;  // unused slots empty
  Command (*build)();
};

inline constexpr std::size_t kTopLevelCount = 30;

// The thirty entries, in tree order.
const std::array<TopLevelEntry, kTopLevelCount>& top_level_entries();

// The root argument record: the global options.
struct Cli {
  std::optional<std::string> domain;
  std::optional<std::string> repo;
  bool json = false;
  std::optional<std::string> jq;
};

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

// The global options of the root's parse results.
Cli extract_cli(Matches& m);

}  // namespace quarn::cli
