/*
 * Builds the text block that names a command's JSON fields, as comma-separated lists wrapped
 * section by section; the flat form passes its fields through the same code as one untitled
 * section.
 */
#include "cli/tree/json_fields.h"

#include <string_view>

namespace quarn::cli {
namespace {

std::string_view rtrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

constexpr std::size_t kWidth = 80;

}  // namespace

std::string append_json_fields_help(const std::vector<JsonFieldSection>& sections) {
  bool any = false;
  for (const auto& s : sections) any = any || !s.fields.empty();
  if (!any) return {};
  std::string out = "JSON 字段（--json）";
  for (const auto& s : sections) {
    if (s.fields.empty()) continue;
    std::string_view indent = "  ";
    if (s.title) {
      out += "\n  ";
      out += *s.title;
      out += "：";
      indent = "    ";
    }
    std::string line(indent);
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      std::string text = s.fields[i];
      if (i + 1 < s.fields.size()) text += ", ";
      // The space after the comma is not counted, so a comma may land exactly on byte 80. A
      // section's first field never wraps, which would leave a line of bare indent.
      if (i > 0 && line.size() + rtrim(text).size() > kWidth) {
        out += '\n';
        out += rtrim(line);
        line.assign(indent);
      }
      line += text;
    }
    out += '\n';
    out += rtrim(line);
  }
  return out;
}

std::string append_json_fields_help_flat(const std::vector<std::string>& fields) {
  return append_json_fields_help({JsonFieldSection{std::nullopt, fields}});
}

}  // namespace quarn::cli
