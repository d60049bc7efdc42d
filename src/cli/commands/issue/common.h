#pragma once
// What the issue commands share: the issue number, the option shapes they
// repeat, and the platform's word for a close reason.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli::issue {

inline Arg number_pos() { return defs::pos("number", "NUMBER", "Issue 编号").required_(); }

// The issue numbers of close and reopen.
inline Arg numbers_pos() {
  return defs::pos("numbers", "NUMBER", "Issue 编号（可指定多个，支持逗号分隔）")
      .required_()
      .multiple_()
      .delimiter(',')
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_();
}

// The issue number as the platform's signed 64-bit decimal (optional sign,
// digits); anything else is the integer parse error.
inline std::int64_t parse_issue_number(std::string_view text) {
  if (text.empty()) throw Error("cannot parse integer from empty string");
  std::string_view s = text;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) throw Error("invalid digit found in string");
  __int128 n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw Error("invalid digit found in string");
    n = n * 10 + (c - '0');
    if (!neg && n > INT64_MAX) throw Error("number too large to fit in target type");
    if (neg && n > -static_cast<__int128>(INT64_MIN)) throw Error("number too small to fit in target type");
  }
  return static_cast<std::int64_t>(neg ? -n : n);
}

// The platform spells the reason with an underscore where the option has a
// hyphen.
inline std::string_view close_reason_name(CloseReason r) {
  return r == CloseReason::NotPlanned ? "not_planned" : "completed";
}

// What close and reopen set on each issue, and the words their lines use.
struct StateChange {
  std::string_view state;         // "closed" / "open"
  std::string_view state_reason;  // the platform's reason word
  std::string_view verb;          // "关闭" / "重新打开"
  std::string done_note;          // after "✓ 已{verb} Issue #N"
};

// Every number is tried, one after another (the comment, when not empty,
// posted first); a failure is reported and counted, and the command fails at
// the end when any issue failed.
void change_issue_states(const core::Context& ctx, const std::vector<std::int64_t>& numbers,
                         const std::optional<std::string>& comment, const StateChange& change);

}  // namespace quarn::cli::issue
