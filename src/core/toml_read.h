#pragma once
// The one way a TOML text reaches the TOML reader. The reader recurses once
// per dotted-key part and per bracket or brace, so a deep enough document
// (a 300,000-part dotted key) would drive it off the stack: the nesting is
// bounded first, by a cheap pass over the raw text.
#include <cstddef>
#include <optional>
#include <string_view>

#include <toml++/toml.h>

namespace quarn::core {

// Dotted-key parts, bracket and brace depth a document may have.
inline constexpr std::size_t kTomlMaxNesting = 64;

// The line on which `text` first nests deeper than `max` (strings and
// comments skipped), or none when it stays within.
std::optional<std::size_t> toml_nesting_over(std::string_view text, std::size_t max = kTomlMaxNesting);

// toml::parse of a text within kTomlMaxNesting. Throws toml::parse_error as
// toml::parse does, a deeper text included ("TOML 嵌套过深（第 N 行超过 64 层）"),
// so that callers report it as they report any other TOML error.
toml::table parse_toml(std::string_view text);

}  // namespace quarn::core
