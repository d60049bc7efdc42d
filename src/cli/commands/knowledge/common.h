#pragma once
// The score notation `knowledge query --score-threshold` accepts.
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace quarn::cli::knowledge {

// Decimal and exponent notation only: no leading blanks, no hex floats. The
// option's check uses it at parse time, so the handler's conversion of the
// text it receives cannot fail.
inline std::optional<double> parse_score(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

}  // namespace quarn::cli::knowledge
