#pragma once
// What the table-driven scripts (PowerShell, elvish) hold: the steps from a
// command path to the next, the value words and path options, and the
// candidates of each command, keyed by its path of words joined by ";".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/tree/complete_nodes.h"

namespace quarn::cli::completion_detail {

// Single quotes, a quote inside doubled (PowerShell's and elvish's rule).
std::string ps_sq(std::string_view s);

// "bin;word;word".
std::string semi_path(std::string_view bin, const std::vector<std::string>& words);

// (option word, help) pairs of a node, then (sub-command word, about) pairs.
struct Cand {
  std::string word;
  std::string help;
  bool option;
};
std::vector<Cand> candidates(const Node& n);

// Every (path;word -> canonical path) step of the tree.
std::vector<std::pair<std::string, std::string>> transitions(const Command& root, std::string_view bin);

// (path;option -> value words) for options with possible values, and the
// option forms whose value is a path, per command.
struct ValueTables {
  std::vector<std::pair<std::string, std::vector<std::string>>> words;
  std::vector<std::string> paths;
};
ValueTables value_tables(const Command& root, std::string_view bin);

}  // namespace quarn::cli::completion_detail
