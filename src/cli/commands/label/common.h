#pragma once
// What the label commands share.
#include "cli/commands/def_helpers.h"

namespace quarn::cli::label {

// The issue or PR number of issue-list and pull-list.
inline Arg number_pos(const char* help) {
  return defs::pos("number", "NUMBER", help).required_().range(ValueType::I64, INT64_MIN, INT64_MAX);
}

}  // namespace quarn::cli::label
