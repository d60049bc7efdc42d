#pragma once
// The signed-in user and the short and full user records of the platform, with
// the shared enumerations they and the registry records carry.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/record.h"

namespace quarn::api {

// A member's role; read and written as its text.
QUARN_TEXT_ENUM(AccessRole, (Unknown, "Unknown"), (Guest, "Guest"), (Reporter, "Reporter"),
                (Developer, "Developer"), (Master, "Master"), (Owner, "Owner"));

// Role names as tables and labelled output show them (the first differs).
inline std::string_view access_role_display(AccessRole r) {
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

// Visibility of a repository or registry; read and written as its text.
QUARN_TEXT_ENUM(Visibility, (Private, "Private"), (Public, "Public"), (Secret, "Secret"));

// "VisibilityPrivate", ...: the name the registry table shows.
inline std::string_view fmt_visibility_debug(Visibility v) {
  switch (v) {
    case Visibility::Private: return "VisibilityPrivate";
    case Visibility::Public: return "VisibilityPublic";
    case Visibility::Secret: return "VisibilitySecret";
  }
  return "";
}

// The kind of a user account, an integer code carried as received.
QUARN_CODE_ENUM(UserType, 0, 1, 2, 3, 4);

// GET /user read strictly: the identity of the token's owner.
QUARN_RECORD(User, "User",
             (id, "id", json::Required<std::string>),
             (username, "username", json::Required<std::string>),
             (nickname, "nickname", json::Required<std::string>),
             (email, "email", json::Required<std::string>));

QUARN_RECORD(Users, "Users",
             (appearance, "appearance", std::string),
             (avatar, "avatar", std::string),
             (created_at, "created_at", std::string),
             (email, "email", std::string),
             (freeze, "freeze", bool),
             (id, "id", std::string),
             (locked, "locked", bool),
             (nickname, "nickname", std::string),
             (type, "type", UserType),
             (username, "username", std::string),
             (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string));

// GET /user read as the full profile.
QUARN_RECORD(UsersResult, "UsersResult",
             (address, "address", std::string),
             (appearance, "appearance", std::string),
             (appreciate_status, "appreciate_status", std::int64_t),
             (avatar, "avatar", std::string),
             (bio, "bio", std::string),
             (company, "company", std::string),
             (created_at, "created_at", std::string),
             (email, "email", std::string),
             (follow_count, "follow_count", std::int64_t),
             (follow_mission_count, "follow_mission_count", std::int64_t),
             (follow_repo_count, "follow_repo_count", std::int64_t),
             (follower_count, "follower_count", std::int64_t),
             (freeze, "freeze", bool),
             (gender, "gender", std::int64_t),
             (group_count, "group_count", std::int64_t),
             (id, "id", std::string),
             (identity_providers, "identity_providers", json::Value),
             (is_following, "is_following", bool),
             (location, "location", std::string),
             (locked, "locked", bool),
             (mission_count, "mission_count", std::int64_t),
             (nickname, "nickname", std::string),
             (public_mission_count, "public_mission_count", std::int64_t),
             (public_registry_count, "public_registry_count", std::int64_t),
             (public_repo_count, "public_repo_count", std::int64_t),
             (readme_repo_path, "readme_repo_path", std::string),
             (registry_count, "registry_count", std::int64_t),
             (repo_count, "repo_count", std::int64_t),
             (reward_amount, "reward_amount", std::int64_t),
             (reward_count, "reward_count", std::int64_t),
             (site, "site", std::string),
             (stars_count, "stars_count", std::int64_t),
             (type, "type", UserType),
             (username, "username", std::string),
             (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string),
             (social_mp, "social_mp", std::string),
             (social_mp_qrcode, "social_mp_qrcode", std::string));

inline json::Value serialize_users_result(const UsersResult& u) { return json::to_value(u); }

}  // namespace quarn::api
