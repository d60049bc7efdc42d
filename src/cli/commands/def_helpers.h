#pragma once
// Small shorthands shared by the command definitions.
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/model.h"

#if __has_include("cli/tree/json_fields.h")
#include "cli/tree/json_fields.h"
#else
// Stand-in until the tree library provides the JSON-field help block.
namespace quarn::cli {
struct JsonFieldSection {
  std::optional<std::string> title;
  std::vector<std::string> fields;
};
inline std::string append_json_fields_help(const std::vector<JsonFieldSection>& sections) {
  auto rtrim = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.pop_back();
    return s;
  };
  bool any = false;
  for (auto& s : sections) any = any || !s.fields.empty();
  if (!any) return {};
  std::string out = "JSON 字段（--json）";
  for (auto& s : sections) {
    if (s.fields.empty()) continue;
    std::string indent = "  ";
    if (s.title) {
      out += "\n  " + *s.title + "：";
      indent = "    ";
    }
    std::string line = indent;
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      std::string f = s.fields[i];
      if (i + 1 < s.fields.size()) f += ", ";
      if (i > 0 && line.size() + rtrim(f).size() > 80) {
        out += "\n" + rtrim(line);
        line = indent;
      }
      line += f;
    }
    out += "\n" + rtrim(line);
  }
  return out;
}
inline std::string append_json_fields_help_flat(const std::vector<std::string>& fields) {
  return append_json_fields_help({JsonFieldSection{std::nullopt, fields}});
}
}  // namespace quarn::cli
#endif

namespace quarn::cli {
// A top-level entry's command head: its word, about text and visible aliases,
// from the one table the root help page also reads.
Command top_level_command(std::string_view word);
}  // namespace quarn::cli

namespace quarn::cli::defs {

// Filled in place rather than through the chained builders, which would move
// the whole Arg once more per call.
inline Arg pos(std::string id, std::string value_name, std::string help) {
  Arg a = Arg::positional(std::move(id));
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
inline Arg opt(std::string id, std::string long_name, std::string value_name, std::string help) {
  Arg a = Arg::option(std::move(id));
  a.long_name = std::move(long_name);
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
inline Arg flag(std::string id, std::string long_name, std::string help) {
  Arg a = Arg::flag(std::move(id));
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}
// The usual "-y, --yes" confirmation switch.
inline Arg yes_flag() { return Arg::flag("yes").short_('y').long_("yes").help_("跳过确认提示"); }

inline std::string fields(std::initializer_list<const char*> names) {
  std::vector<std::string> v(names.begin(), names.end());
  return append_json_fields_help_flat(v);
}
inline std::string sections(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> secs) {
  std::vector<JsonFieldSection> v;
  for (auto& [title, names] : secs) v.push_back(JsonFieldSection{std::string(title), std::vector<std::string>(names.begin(), names.end())});
  return append_json_fields_help(v);
}

}  // namespace quarn::cli::defs
