#pragma once
// Group records beyond the plain group (users.h): the caller's group with its
// role, a group's settings beside its root group's, and the logo-upload target.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "api/records/users.h"
#include "json/record.h"

namespace quarn::api {

// A group with the caller's role in it; flat, the role first.
QUARN_RECORD(OrganizationAccess, "OrganizationAccess", (access_role, "access_role", AccessRole),
             (all_member_count, "all_member_count", std::int64_t),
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

// A group's settings with its root group's values. The 0/1 settings are
// integers, `root_group_protection` a boolean.
QUARN_RECORD(OrganizationSettingWithParent, "OrganizationSettingWithParent",
             (can_show_members, "can_show_members", bool), (can_show_sub_groups, "can_show_sub_groups", bool),
             (can_show_watermark, "can_show_watermark", bool),
             (email_verification, "email_verification", std::vector<std::string>),
             (group_protection, "group_protection", std::int64_t), (hide_members, "hide_members", std::int64_t),
             (hide_sub_groups, "hide_sub_groups", std::int64_t), (npc_price_limit, "npc_price_limit", std::int64_t),
             (root_email_verification, "root_email_verification", std::vector<std::string>),
             (root_group_protection, "root_group_protection", bool),
             (root_npc_price_limit, "root_npc_price_limit", std::int64_t), (root_values, "root_values", std::string),
             (show_private_repo_watermark, "show_private_repo_watermark", std::int64_t),
             (values, "values", std::string));

// The asset an upload creates.
QUARN_RECORD(Assets, "Assets", (content_type, "content_type", std::string),
             (ext, "ext", std::map<std::string, std::string>), (name, "name", std::string), (path, "path", std::string),
             (size, "size", std::int64_t));

// Where a logo goes: the client only uses `upload_url`.
QUARN_RECORD(UploadAssetsResponse, "UploadAssetsResponse", (assets, "assets", Assets),
             (form, "form", std::map<std::string, std::string>), (token, "token", std::string),
             (upload_url, "upload_url", std::string));

}  // namespace quarn::api
