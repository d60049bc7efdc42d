#pragma once
// The reader's shared ground: git's own character classes (ASCII only, and
// "space" is tab, LF, CR, space) and keys as git's configuration names them.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::core::git_files_detail {

// Why git must be asked instead.
using Doubt = std::unexpected<std::string>;

inline bool g_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool g_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool g_digit(int c) { return c >= '0' && c <= '9'; }
inline bool g_keychar(int c) { return g_alpha(c) || g_digit(c) || c == '-'; }
inline char g_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }
inline bool g_hex(char c) { return g_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (g_lower(a[i]) != g_lower(b[i])) return false;
  return true;
}

// A key split as git splits it: the section up to the first dot, the name
// after the last one, the subsection between (none without a second dot).
struct KeyParts {
  std::string_view section, name;
  std::optional<std::string_view> sub;
};

KeyParts split_key(std::string_view key);

// git_config_parse_key: the key as the parser would have stored it; none for
// a key git refuses.
std::optional<std::string> canonical_key(std::string_view key);

}  // namespace quarn::core::git_files_detail
