#pragma once
// What the pr commands share: the PR number, the option shapes they repeat,
// and the platform's word for a merge style.
#include <cstdint>
#include <string_view>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::pull {

inline Arg number_pos() { return defs::pos("number", "NUMBER", "PR 编号").required_(); }

// Several values, repeated or split at commas.
inline Arg csv_pos(const char* id, const char* value_name, const char* help) {
  return defs::pos(id, value_name, help).multiple_().delimiter(',');
}
inline Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return defs::opt(id, long_name, value_name, help)
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_();
}

inline constexpr const char* kWorkModeHelp =
    "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）";

// The text the platform expects for a merge style.
inline std::string_view merge_style_name(MergeStyle s) { return value_enum_word(s); }

}  // namespace quarn::cli::pull
