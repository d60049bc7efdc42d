#pragma once
// The short user record (`Users`: the last pusher of a registry, the inviter
// of a member) and the display texts the account-facing commands show. The
// current-user and profile records live in users.h, the enumerations in enums.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "api/records/enums.h"
#include "api/records/users.h"
#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(Users, "Users", (appearance, "appearance", std::string), (avatar, "avatar", std::string),
             (created_at, "created_at", std::string), (email, "email", std::string), (freeze, "freeze", bool),
             (id, "id", std::string), (locked, "locked", bool), (nickname, "nickname", std::string),
             (type, "type", UserType), (username, "username", std::string), (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string));

// Role names as labelled output shows them; the JSON text of the first role is
// "Unknown", its display name "Anonymous".
constexpr std::string_view access_role_display(AccessRole r) {
  switch (r) {
    case AccessRole::Unknown: return "Anonymous";
    case AccessRole::Guest: return "Guest";
    case AccessRole::Reporter: return "Reporter";
    case AccessRole::Developer: return "Developer";
    case AccessRole::Master: return "Master";
    case AccessRole::Owner: return "Owner";
  }
  return "";
}

inline json::Value serialize_users_result(const UsersResult& u) { return json::to_value(u); }

}  // namespace quarn::api
