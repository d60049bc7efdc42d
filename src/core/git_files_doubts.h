#pragma once
// Values as git reads them, and the entries whose plain reading git could
// contradict (git would stop, follow an include, or list a faked remote).
#include <cstdint>
#include <optional>
#include <string>

#include "core/git_files.h"

namespace quarn::core::git_files_detail {

// git_parse_maybe_bool: none when the text is no boolean.
std::optional<bool> parse_bool(const std::optional<std::string>& v);

// git_config_int; none where git would die.
std::optional<std::int64_t> parse_int(const std::optional<std::string>& v);

// Why git, asked any of the reader's questions, could answer otherwise than
// the entry's plain reading; none when it could not.
std::optional<std::string> doubt_about(const GitConfigEntry& e, bool have_home);

}  // namespace quarn::core::git_files_detail
