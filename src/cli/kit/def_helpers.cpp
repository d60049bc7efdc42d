#include "cli/kit/def_helpers.h"

#include <cstdint>
#include <utility>

namespace quarn::cli::defs {

Arg pos(std::string id, std::string value_name, std::string help) {
  Arg a = Arg::positional(std::move(id));
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
// Options and switches take their id from the long name ("closed-after"
// gives "closed_after"); the forms with an id first are for the few whose
// member is named otherwise.
std::string id_of(std::string_view long_name) {
  std::string id(long_name);
  for (char& c : id)
    if (c == '-') c = '_';
  return id;
}
Arg opt(std::string id, std::string long_name, std::string value_name, std::string help) {
  Arg a = Arg::option(std::move(id));
  a.long_name = std::move(long_name);
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
Arg opt(std::string long_name, std::string value_name, std::string help) {
  std::string id = id_of(long_name);
  return opt(std::move(id), std::move(long_name), std::move(value_name), std::move(help));
}
Arg flag(std::string id, std::string long_name, std::string help) {
  Arg a = Arg::flag(std::move(id));
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}
Arg flag(std::string long_name, std::string help) {
  std::string id = id_of(long_name);
  return flag(std::move(id), std::move(long_name), std::move(help));
}
// A signed 64-bit option; "-5" is its value, not an option.
Arg i64_opt(std::string id, std::string long_name, std::string value_name, std::string help,
            std::optional<DefaultConst> def) {
  Arg a = opt(std::move(id), std::move(long_name), std::move(value_name), std::move(help));
  a.type = ValueType::I64;
  a.min = INT64_MIN;
  a.max = INT64_MAX;
  a.allow_negative_numbers = true;
  if (def) a.default_values = {default_text(*def)};
  return a;
}
Arg i64_opt(std::string long_name, std::string value_name, std::string help, std::optional<DefaultConst> def) {
  std::string id = id_of(long_name);
  return i64_opt(std::move(id), std::move(long_name), std::move(value_name), std::move(help), def);
}
Arg u32_opt(std::string long_name, std::string value_name, std::string help, DefaultConst def) {
  Arg a = opt(std::move(long_name), std::move(value_name), std::move(help));
  a.type = ValueType::U32;
  a.min = 0;
  a.max = UINT32_MAX;
  a.default_values = {default_text(def)};
  return a;
}
// A repeatable option that also splits each value at commas.
Arg csv_list(std::string long_name, std::string value_name, std::string help) {
  Arg a = opt(std::move(long_name), std::move(value_name), std::move(help));
  a.multiple = true;
  a.value_delimiter = ',';
  return a;
}
// Positional values, several words or split at commas.
Arg csv_pos(std::string id, std::string value_name, std::string help) {
  Arg a = pos(std::move(id), std::move(value_name), std::move(help));
  a.multiple = true;
  a.value_delimiter = ',';
  return a;
}
// The usual "-y, --yes" confirmation switch.
Arg yes_flag() { return Arg::flag("yes").short_('y').long_("yes").help_("跳过确认提示"); }

std::string fields(std::initializer_list<const char*> names) {
  std::vector<std::string> v(names.begin(), names.end());
  return append_json_fields_help_flat(v);
}
std::string sections(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> secs) {
  std::vector<JsonFieldSection> v;
  for (auto& [title, names] : secs)
    v.push_back(JsonFieldSection{std::string(title), std::vector<std::string>(names.begin(), names.end())});
  return append_json_fields_help(v);
}

}  // namespace quarn::cli::defs
