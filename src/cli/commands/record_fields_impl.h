#pragma once
// The definitions behind record_fields.h. A file that lists records for help
// includes this and the record headers, then names each record once:
//
//   QUARN_RECORD_FIELDS(api::Issue)   // names quarn::api::Issue
//
// Each record is instantiated in one file only (grep before adding one).
#include <string>
#include <vector>

#include "cli/commands/record_fields.h"
#include "cli/tree/json_fields.h"

namespace quarn::cli::defs {

template <class R>
std::vector<std::string> keys_of() {
  std::vector<std::string> keys;
  R::quarn_json_each([&](const auto& f) { keys.emplace_back(f.key); });
  return keys;
}

template <class R>
std::string fields_of() {
  return append_json_fields_help_flat(keys_of<R>());
}

}  // namespace quarn::cli::defs

#define QUARN_RECORD_FIELDS(R)                                             \
  template std::vector<std::string> quarn::cli::defs::keys_of<quarn::R>(); \
  template std::string quarn::cli::defs::fields_of<quarn::R>();
