#pragma once
// Group help pages: eight groups with titled sections and examples, a
// generic page for every other group with visible sub-commands.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/tree/model.h"

namespace quarn::cli {

struct GroupHelp {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> sections;  // key, title
  std::vector<std::pair<std::string_view, std::string_view>> mapping;   // sub-command, key
  std::vector<std::string_view> examples;
};
const std::vector<GroupHelp>& group_helps();

// The page for `name`, or none when it is no top-level command with visible
// sub-commands. The first form builds the root command only when needed.
// `bare_word`: the name was the only argument; a command whose sub-commands
// are optional (it runs without one) then gets no page and goes on to run.
std::optional<std::string> render_group_help(std::string_view name, bool bare_word = false);
std::optional<std::string> render_group_help(const Command& root, std::string_view name, bool bare_word = false);

// The definition of one top-level entry, built alone (none for other words).
std::optional<Command> top_level_entry(std::string_view word);

std::size_t group_help_rank(const GroupHelp& row, std::string_view sub);

}  // namespace quarn::cli
