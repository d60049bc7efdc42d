#pragma once
// Small shorthands shared by the command declarations.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/tree/model.h"

#include "cli/command.h"
#include "cli/tree/json_fields.h"

namespace quarn::cli {
// A top-level entry's command head: its word, about text and visible aliases,
// from the one table the root help page also reads.
Command top_level_command(std::string_view word);
}  // namespace quarn::cli

namespace quarn::cli::defs {

// Filled in place rather than through the chained builders, which would move
// the whole Arg once more per call (def_helpers.cpp).
Arg pos(std::string id, std::string value_name, std::string help);
Arg opt(std::string id, std::string long_name, std::string value_name, std::string help);
Arg flag(std::string id, std::string long_name, std::string help);
// The usual "-y, --yes" confirmation switch.
Arg yes_flag();

inline std::string fields(std::initializer_list<const char*> names) {
  std::vector<std::string> v(names.begin(), names.end());
  return append_json_fields_help_flat(v);
}
inline std::string sections(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> secs) {
  std::vector<JsonFieldSection> v;
  for (auto& [title, names] : secs)
    v.push_back(JsonFieldSection{std::string(title), std::vector<std::string>(names.begin(), names.end())});
  return append_json_fields_help(v);
}

}  // namespace quarn::cli::defs
