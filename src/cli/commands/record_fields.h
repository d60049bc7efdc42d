#pragma once
// The "JSON 字段" help block of a command from the record it prints, so the
// list cannot drift from the record's declaration.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "cli/tree/json_fields.h"
#include "json/record.h"

namespace quarn::cli::defs {

// The record's JSON keys, sorted (the order --json prints them in).
template <class R>
std::vector<std::string> record_keys() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... f) { (keys.emplace_back(f.key), ...); }, R::quarn_json_fields());
  std::sort(keys.begin(), keys.end());
  return keys;
}

template <class R>
std::string fields_of() {
  return append_json_fields_help_flat(record_keys<R>());
}

}  // namespace quarn::cli::defs
