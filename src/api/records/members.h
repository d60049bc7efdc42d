#pragma once
// Member records of repositories and groups: one member's access on a path,
// the member lists (direct, inherited, outside collaborators). The three member
// records carry the short user's twelve members flattened into themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/account.h"
#include "api/records/enums.h"
#include "json/record.h"

namespace quarn::api {

// One level of a path hierarchy at which a member holds a role.
QUARN_RECORD(MemberAccessLevel, "MemberAccessLevel", (access_level, "access_level", AccessRole),
             (path, "path", std::string));

// The caller's own access on a repository or group path.
QUARN_RECORD(MemberAccessLevelInSlugUnion, "MemberAccessLevelInSlugUnion", (access_level, "access_level", AccessRole),
             (inherit, "inherit", bool), (read_privilege, "read_privilege", bool),
             (write_privilege, "write_privilege", bool));

// One member of a repository or group.
QUARN_RECORD(UsersWithAccessLevelInSlug, "UsersWithAccessLevelInSlug", (access_level, "access_level", AccessRole),
             (appearance, "appearance", std::string), (avatar, "avatar", std::string),
             (created_at, "created_at", std::string), (email, "email", std::string),
             (email_verification, "email_verification", std::string), (freeze, "freeze", bool), (id, "id", std::string),
             (inviter, "inviter", Users), (join_time, "join_time", std::string), (locked, "locked", bool),
             (member_channel, "member_channel", MemberChannel), (nickname, "nickname", std::string),
             (type, "type", UserType), (username, "username", std::string), (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string));

// One member inherited from a parent path.
QUARN_RECORD(InheritMembersUser, "InheritMembersUser", (access_level, "access_level", AccessRole),
             (appearance, "appearance", std::string), (avatar, "avatar", std::string),
             (created_at, "created_at", std::string), (email, "email", std::string),
             (email_verification, "email_verification", std::string), (freeze, "freeze", bool), (id, "id", std::string),
             (inviter, "inviter", Users), (join_time, "join_time", std::string), (locked, "locked", bool),
             (member_channel, "member_channel", MemberChannel), (nickname, "nickname", std::string),
             (self_member, "self_member", bool), (type, "type", UserType), (username, "username", std::string),
             (verified, "verified", std::int64_t), (verified_expire_in, "verified_expire_in", std::string));

// The members inherited from one parent path.
QUARN_RECORD(ListInheritMembers, "ListInheritMembers", (inherit_path, "inherit_path", std::string),
             (total, "total", std::int64_t), (users, "users", std::vector<InheritMembersUser>));

// One outside collaborator of a group.
QUARN_RECORD(OutsideCollaboratorInRepo, "OutsideCollaboratorInRepo", (access_level, "access_level", AccessRole),
             (appearance, "appearance", std::string), (avatar, "avatar", std::string),
             (created_at, "created_at", std::string), (email, "email", std::string), (freeze, "freeze", bool),
             (id, "id", std::string), (inviter, "inviter", Users), (join_time, "join_time", std::string),
             (locked, "locked", bool), (nickname, "nickname", std::string), (type, "type", UserType),
             (username, "username", std::string), (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string));

}  // namespace quarn::api
