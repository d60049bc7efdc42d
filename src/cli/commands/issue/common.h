#pragma once
// What the issue commands share: the issue number, the option shapes they
// repeat, and the platform's word for a close reason.
#include <cstdint>
#include <string_view>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::issue {

inline Arg number_pos() { return defs::pos("number", "NUMBER", "Issue 编号").required_(); }

// A repeatable option that also splits each value at commas.
inline Arg csv_list(const char* id, const char* long_name, const char* value_name, const char* help) {
  return defs::opt(id, long_name, value_name, help).multiple_().delimiter(',');
}
inline Arg csv_pos(const char* id, const char* value_name, const char* help) {
  return defs::pos(id, value_name, help).multiple_().delimiter(',');
}
inline Arg u32_opt(const char* id, const char* long_name, const char* value_name, const char* help, DefaultConst def) {
  return defs::opt(id, long_name, value_name, help).range(ValueType::U32, 0, UINT32_MAX).default_(default_text(def));
}
// The issue numbers of close and reopen.
inline Arg numbers_pos() {
  return defs::pos("numbers", "NUMBER", "Issue 编号（可指定多个，支持逗号分隔）")
      .required_()
      .multiple_()
      .delimiter(',')
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_();
}

// The platform spells the reason with an underscore where the option has a
// hyphen.
inline std::string_view close_reason_name(CloseReason r) {
  return r == CloseReason::NotPlanned ? "not_planned" : "completed";
}

}  // namespace quarn::cli::issue
