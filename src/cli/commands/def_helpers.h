#pragma once
// Small shorthands shared by the command definitions.
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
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

namespace quarn::cli::defs {

inline Arg pos(std::string id, std::string value_name, std::string help) {
  return Arg::positional(std::move(id)).value_name_(std::move(value_name)).help_(std::move(help));
}
inline Arg opt(std::string id, std::string long_name, std::string value_name, std::string help) {
  return Arg::option(std::move(id)).long_(std::move(long_name)).value_name_(std::move(value_name)).help_(std::move(help));
}
inline Arg flag(std::string id, std::string long_name, std::string help) {
  return Arg::flag(std::move(id)).long_(std::move(long_name)).help_(std::move(help));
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
