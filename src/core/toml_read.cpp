/*
 * Scans raw TOML bytes once, without recursion, keeping three running counts: open brackets and
 * braces, dots in the current key, and the line. The parse step runs this scan first and hands the
 * text to toml++ only when the scan reports no line, so a refused document never reaches the
 * recursive reader.
 */
#include "core/toml_read.h"

#include <string>

#include <fmt/format.h>

namespace quarn::core {

std::optional<std::size_t> toml_nesting_over(std::string_view text, std::size_t max) {
  std::size_t depth = 0, dots = 0, line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\n':
        ++line;
        dots = 0;
        break;
      case '#':
        while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        break;
      case '"':
      case '\'': {
        bool multi = text.substr(i, 3) == std::string_view(c == '"' ? "\"\"\"" : "'''");
        std::string_view close = multi ? text.substr(i, 3) : text.substr(i, 1);
        std::size_t j = i + close.size();
        bool closed = false;
        while (j < text.size()) {
          if (text[j] == '\n') {
            if (!multi) break;  // an unclosed string; the reader will say so
            ++line;
          } else if (c == '"' && text[j] == '\\') {
            ++j;  // the escaped character, a line break included
            if (j < text.size() && text[j] == '\n') ++line;
          } else if (text.substr(j, close.size()) == close) {
            closed = true;
            break;
          }
          ++j;
        }
        // Leaves i on the last byte consumed, because the loop adds one. For an unclosed
        // single-line string that is the byte before the line break, which is then counted as
        // usual.
        i = closed ? j + close.size() - 1 : j - 1;
        break;
      }
      case '[':
      case '{':
        if (++depth > max) return line;
        dots = 0;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        dots = 0;
        break;
      case '=':
      case ',': dots = 0; break;
      case '.':
        // A key has one part more than its dots: at a max of 64, the 64th dot already means 65
        // parts.
        if (++dots >= max) return line;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

toml::table parse_toml(std::string_view text) {
  if (auto line = toml_nesting_over(text)) {
    std::string what = fmt::format("TOML 嵌套过深（第 {} 行超过 {} 层）", *line, kTomlMaxNesting);
    throw toml::parse_error(what.c_str(), toml::source_position{static_cast<toml::source_index>(*line), 1});
  }
  return toml::parse(text);
}

}  // namespace quarn::core
