#pragma once
// Checks that every command's arguments and its record agree: what the
// parser can deliver for an argument is what its member can hold.
#include <string>
#include <vector>

#include "cli/tree/model.h"

namespace quarn::cli {

// One line per problem, each naming the command's words and the argument id;
// empty when the tree is sound.
std::vector<std::string> check_command_tree(const Command& root);

}  // namespace quarn::cli
