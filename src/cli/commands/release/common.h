#pragma once
// Arguments several release commands share.
#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::release {

inline Arg concurrency_arg() {
  return defs::opt("concurrency", "concurrency", "CONCURRENCY", "并发上传数（默认 5）")
      .short_('c')
      .range(ValueType::U8, 0, 255)
      .default_(default_text(DefaultConst::U8_5));
}

inline Arg tag_pos() { return defs::pos("tag", "TAG", "Tag 名称").required_(); }
inline Arg confirm_flag() { return defs::flag("confirm", "confirm", "确认删除（跳过交互确认）"); }

}  // namespace quarn::cli::release
