#pragma once
// Reading required fields of the extension TOML files (manifest, registry),
// with the serde-style messages both report.
#include <stdexcept>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace quarn::cli::extension::toml_fields {

[[noreturn]] inline void fail(const std::string& what) { throw std::runtime_error(what); }

inline const toml::table& need_table(const toml::table& t, std::string_view key) {
  auto* n = t.get(key);
  if (!n) fail("missing field `" + std::string(key) + "`");
  auto* tt = n->as_table();
  if (!tt) fail("invalid type for `" + std::string(key) + "`, expected a table");
  return *tt;
}

inline std::string need_string(const toml::table& t, std::string_view key) {
  auto* n = t.get(key);
  if (!n) fail("missing field `" + std::string(key) + "`");
  auto* s = n->as_string();
  if (!s) fail("invalid type for `" + std::string(key) + "`, expected a string");
  return s->get();
}

}  // namespace quarn::cli::extension::toml_fields
