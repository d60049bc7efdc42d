#pragma once
// The block listing a command's JSON output fields, attached as after-help.
#include <optional>
#include <string>
#include <vector>

namespace quarn::cli {

struct JsonFieldSection {
  std::optional<std::string> title;
  std::vector<std::string> fields;
};

// Heading plus one wrapped line group per non-empty section (lines kept within
// 80 bytes where a break is possible); empty text when no section has a field.
// No final line feed.
std::string append_json_fields_help(const std::vector<JsonFieldSection>& sections);
// The same with one untitled section.
std::string append_json_fields_help_flat(const std::vector<std::string>& fields);

}  // namespace quarn::cli
