#pragma once
// Small pieces the repo sub-groups share: labelled lines, the first line of
// a commit message, character prefixes, check marks and the repository an
// optional argument names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/context.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::cli::repo {

// "{label padded to width} {value}\n", the value from outside in the form
// `out` shows a field: one line on a terminal, so it cannot add a field.
inline std::string label_line(const util::Output& out, std::size_t width, std::string_view label,
                              std::string_view value) {
  return fmt::format("{:<{}} {}\n", label, width, out.shown_line(value));
}

// The text up to the first line feed, a carriage return before it removed.
inline std::string first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

// The first `n` characters (code points, not bytes).
inline std::string char_prefix(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) util::next_code_point(s, i);
  return std::string(s.substr(0, i));
}

// "✓" for true, "✗" for false or absent.
inline const char* mark(const std::optional<bool>& b) { return b.value_or(false) ? "✓" : "✗"; }
inline const char* true_false(const std::optional<bool>& b) { return b.value_or(false) ? "true" : "false"; }

inline std::string text_or(const std::optional<std::string>& s, std::string_view fallback = "") {
  return s ? *s : std::string(fallback);
}
inline std::string num_or_0(const std::optional<std::int64_t>& n) { return std::to_string(n.value_or(0)); }

// The repository an optional argument names, else the context's.
inline std::string repo_or_context(const core::Context& ctx, const std::optional<std::string>& repo) {
  return repo ? *repo : ctx.repo();
}

}  // namespace quarn::cli::repo
