#pragma once
// What the user commands share: the profile field list, the optional
// USERNAME and the two follow lists' shape.
#include <cstdint>
#include <string>
#include <utility>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/value_enums.h"

namespace quarn::api {
struct UsersResult;
}  // namespace quarn::api

namespace quarn::cli::user {

inline constexpr const char* kOptionalUser = "用户名（不指定则查看当前用户）";

inline std::string profile_fields() { return defs::fields_of<api::UsersResult>(); }

// followers / following: an optional USERNAME and --limit.
template <class T>
Cmd<T> follow_list(Cmd<T> c, const char* about) {
  return std::move(c)
      .about_(about)
      .after_help_(defs::fields({"freeze", "is_following", "locked", "nickname", "username"}))
      .arg(&T::username, defs::pos("username", "USERNAME", kOptionalUser))
      .arg(&T::limit, defs::opt("limit", "limit", "LIMIT", "最大数量")
                          .short_('L')
                          .range(ValueType::U32, 0, UINT32_MAX)
                          .default_(default_text(DefaultConst::U32_100)));
}

}  // namespace quarn::cli::user
