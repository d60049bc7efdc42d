#pragma once
// Group help pages: a group that declares titled sections (Command::
// help_sections) gets them and its own examples, every other group with
// visible sub-commands a generic page.
#include <optional>
#include <string>
#include <string_view>

#include "cli/tree/model.h"

namespace quarn::cli {

// The page for `name`, or none when it is no top-level command with visible
// sub-commands. The first form builds the root command only when needed.
// `bare_word`: the name was the only argument; a command whose sub-commands
// are optional (it runs without one) then gets no page and goes on to run.
std::optional<std::string> render_group_help(std::string_view name, bool bare_word = false);
std::optional<std::string> render_group_help(const Command& root, std::string_view name, bool bare_word = false);

}  // namespace quarn::cli
