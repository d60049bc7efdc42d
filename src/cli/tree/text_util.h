#pragma once
// Small text helpers shared by the parser, the help renderer and the
// completion generators.
#include <string>
#include <string_view>
#include <vector>

namespace quarn::cli {

inline std::string join(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

// Text up to the first newline: help lists show only the summary line.
inline std::string first_line(std::string_view s) {
  auto p = s.find('\n');
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

}  // namespace quarn::cli
