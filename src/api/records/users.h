#pragma once
// User and group records that the repository records and the endpoint
// operations hold. The other user and organisation records extend this header.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "json/record.h"

namespace quarn::api {

// The token's owner: the one platform record whose members are required.
QUARN_RECORD(User, "User", (id, "id", json::Required<std::string>), (username, "username", json::Required<std::string>),
             (nickname, "nickname", json::Required<std::string>), (email, "email", json::Required<std::string>));

// Short record of one user (commit author, release uploader, assignee).
QUARN_RECORD(UserInfo, "UserInfo", (avatar, "avatar", std::string), (email, "email", std::string),
             (freeze, "freeze", bool), (is_npc, "is_npc", bool), (nickname, "nickname", std::string),
             (username, "username", std::string));

// One follower or one followed user.
QUARN_RECORD(UserFollowResult, "UserFollowResult", (freeze, "freeze", bool), (is_following, "is_following", bool),
             (locked, "locked", bool), (nickname, "nickname", std::string), (username, "username", std::string));

// The signed-in user's e-mail settings; `system_email_contact` is a switch.
QUARN_RECORD(UserEmails, "UserEmails", (contact_email, "contact_email", std::string), (email, "email", std::string),
             (emails, "emails", std::vector<std::string>), (system_email, "system_email", std::string),
             (system_email_contact, "system_email_contact", bool));

// One user who starred a repository.
QUARN_RECORD(StarUser, "StarUser", (appearance, "appearance", std::string), (avatar, "avatar", std::string),
             (created_at, "created_at", std::string), (email, "email", std::string), (freeze, "freeze", bool),
             (id, "id", std::string), (is_follow, "is_follow", bool), (locked, "locked", bool),
             (nickname, "nickname", std::string), (stared_at, "stared_at", std::string), (type, "type", UserType),
             (username, "username", std::string), (verified, "verified", std::int64_t),
             (verified_expire_in, "verified_expire_in", std::string));

// The signed-in user's full profile.
QUARN_RECORD(UsersResult, "UsersResult", (address, "address", std::string), (appearance, "appearance", std::string),
             (appreciate_status, "appreciate_status", std::int64_t), (avatar, "avatar", std::string),
             (bio, "bio", std::string), (company, "company", std::string), (created_at, "created_at", std::string),
             (email, "email", std::string), (follow_count, "follow_count", std::int64_t),
             (follow_mission_count, "follow_mission_count", std::int64_t),
             (follow_repo_count, "follow_repo_count", std::int64_t), (follower_count, "follower_count", std::int64_t),
             (freeze, "freeze", bool), (gender, "gender", std::int64_t), (group_count, "group_count", std::int64_t),
             (id, "id", std::string), (identity_providers, "identity_providers", json::Value),
             (is_following, "is_following", bool), (location, "location", std::string), (locked, "locked", bool),
             (mission_count, "mission_count", std::int64_t), (nickname, "nickname", std::string),
             (public_mission_count, "public_mission_count", std::int64_t),
             (public_registry_count, "public_registry_count", std::int64_t),
             (public_repo_count, "public_repo_count", std::int64_t),
             (readme_repo_path, "readme_repo_path", std::string), (registry_count, "registry_count", std::int64_t),
             (repo_count, "repo_count", std::int64_t), (reward_amount, "reward_amount", std::int64_t),
             (reward_count, "reward_count", std::int64_t), (site, "site", std::string),
             (stars_count, "stars_count", std::int64_t), (type, "type", UserType), (username, "username", std::string),
             (verified, "verified", std::int64_t), (verified_expire_in, "verified_expire_in", std::string),
             (social_mp, "social_mp", std::string), (social_mp_qrcode, "social_mp_qrcode", std::string));

// One group (organisation).
QUARN_RECORD(OrganizationUnion, "OrganizationUnion", (all_member_count, "all_member_count", std::int64_t),
             (all_sub_group_count, "all_sub_group_count", std::int64_t),
             (all_sub_mission_count, "all_sub_mission_count", std::int64_t),
             (all_sub_registry_count, "all_sub_registry_count", std::int64_t),
             (all_sub_repo_count, "all_sub_repo_count", std::int64_t), (created_at, "created_at", std::string),
             (description, "description", std::string), (domain, "domain", std::string), (email, "email", std::string),
             (follow_count, "follow_count", std::int64_t), (freeze, "freeze", bool),
             (has_sub_group, "has_sub_group", bool), (id, "id", std::string),
             (member_count, "member_count", std::int64_t), (name, "name", std::string), (path, "path", std::string),
             (pinned, "pinned", bool), (pinned_time, "pinned_time", std::string),
             (readme_repo_path, "readme_repo_path", std::string), (remark, "remark", std::string),
             (site, "site", std::string), (sub_group_count, "sub_group_count", std::int64_t),
             (sub_mission_count, "sub_mission_count", std::int64_t),
             (sub_registry_count, "sub_registry_count", std::int64_t), (sub_repo_count, "sub_repo_count", std::int64_t),
             (updated_at, "updated_at", std::string), (social_mp, "social_mp", std::string));

}  // namespace quarn::api
