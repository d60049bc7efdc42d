#pragma once
// What the user commands share: the profile field list, the optional
// USERNAME and the two follow lists' shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"
#include "core/context.h"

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
      .arg(&T::limit, defs::opt("limit", "LIMIT", "最大数量")
                          .short_('L')
                          .range(ValueType::U32, 0, UINT32_MAX)
                          .default_(default_text(DefaultConst::U32_100)));
}

// followers / following: one page of --limit entries, as a table or JSON.
void print_follow_list(const core::Context& ctx, const std::optional<std::string>& username, std::int64_t limit,
                       bool followers);

// The user a command reports on: the given name, else the signed-in user's
// own (empty when the profile has none).
std::string resolve_target_user(const core::Context& ctx, const std::optional<std::string>& username);

// "  {label:<14} {value}" (14 characters, not columns), nothing without a value.
void print_labelled_line(const core::Context& ctx, std::string_view label, const std::optional<std::string>& value);
std::string labelled_line(std::string_view label, std::string_view value);

// The profile as labelled text on standard output.
void print_user_profile(const core::Context& ctx, const api::UsersResult& u);

}  // namespace quarn::cli::user
