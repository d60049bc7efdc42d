#pragma once
// Small shorthands shared by the command declarations.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/kit/command.h"
#include "cli/kit/top_level.h"
#include "cli/kit/value_enums.h"
#include "cli/tree/json_fields.h"
#include "cli/tree/model.h"

namespace quarn::cli::defs {

// Filled in place rather than through the chained builders, which would move
// the whole Arg once more per call; defined once, in def_helpers.cpp.
Arg pos(std::string id, std::string value_name, std::string help);
// Options and switches take their id from the long name ("closed-after"
// gives "closed_after"); the forms with an id first are for the few whose
// member is named otherwise.
std::string id_of(std::string_view long_name);
Arg opt(std::string id, std::string long_name, std::string value_name, std::string help);
Arg opt(std::string long_name, std::string value_name, std::string help);
Arg flag(std::string id, std::string long_name, std::string help);
Arg flag(std::string long_name, std::string help);
// A signed 64-bit option; "-5" is its value, not an option.
Arg i64_opt(std::string id, std::string long_name, std::string value_name, std::string help,
            std::optional<DefaultConst> def = std::nullopt);
Arg i64_opt(std::string long_name, std::string value_name, std::string help,
            std::optional<DefaultConst> def = std::nullopt);
Arg u32_opt(std::string long_name, std::string value_name, std::string help, DefaultConst def);
// A repeatable option that also splits each value at commas.
Arg csv_list(std::string long_name, std::string value_name, std::string help);
// Positional values, several words or split at commas.
Arg csv_pos(std::string id, std::string value_name, std::string help);
// The usual "-y, --yes" confirmation switch.
Arg yes_flag();
// The JSON field blocks of help texts.
std::string fields(std::initializer_list<const char*> names);
std::string sections(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> secs);

}  // namespace quarn::cli::defs
