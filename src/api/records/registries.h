#pragma once
// Package registries of an organisation (GET {group}/-/registries).
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/account.h"
#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(Registry4User, "Registry4User", (access, "access", AccessRole),
             (artifact_policy, "artifact_policy", std::string), (created_at, "created_at", std::string),
             (description, "description", std::string), (freeze, "freeze", bool), (id, "id", std::string),
             (kind, "kind", std::string), (last_push_time, "last_push_time", std::string),
             (last_push_user, "last_push_user", Users), (name, "name", std::string),
             (overwrite_policy, "overwrite_policy", std::string), (path, "path", std::string), (pinned, "pinned", bool),
             (pinned_time, "pinned_time", std::string), (pkg_count, "pkg_count", std::int64_t),
             (star_time, "star_time", std::string), (stared, "stared", bool), (updated_at, "updated_at", std::string),
             (used_size, "used_size", std::int64_t), (visibility_level, "visibility_level", Visibility));

inline std::vector<Registry4User> deserialize_registry4user_list(std::string_view body) {
  return json::decode<std::vector<Registry4User>>(body);
}

// Present members in key order; access and visibility as their texts, the
// last pusher as a nested user object.
inline json::Value serialize_registry4user(const Registry4User& r) { return json::to_value(r); }

}  // namespace quarn::api
