/*
 * Manages groups through typed endpoint rows: finding and editing them, their members and outside
 * collaborators, and their charge figures. Each query or body record stands just before the first
 * row that needs it, while shared ones come from the included headers. Most calls go through a row
 * directly. The exception is the role change of an outside collaborator, where an inline function
 * takes only the URL from its row and adds the query itself.
 */
#pragma once
// Groups (organisations): listing, profile, settings, logo target, members,
// outside collaborators and charge figures.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/charge.h"
#include "api/records/members.h"
#include "api/records/organizations.h"
#include "api/records/users.h"
#include "json/value.h"

namespace quarn::api {

QUARN_RECORD(ListSubGroupsQuery, "ListSubGroupsQuery", (search, "search", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));

QUARN_OP(list_sub_groups, GET, "{}/{}/-/sub-groups", (Group), ListSubGroupsQuery, NoBody,
         std::vector<OrganizationUnion>);

// Adds role to the filters of ListSubGroupsQuery. The row below has no path parameter, so the
// groups listed depend on who is signed in and not on a parent group.
QUARN_RECORD(ListMyGroupsQuery, "ListMyGroupsQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (search, "search", std::string), (role, "role", std::string));
QUARN_OP(list_my_groups, GET, "{}/user/groups", (), ListMyGroupsQuery, NoBody, std::vector<OrganizationAccess>);

QUARN_OP(get_group, GET, "{}/{}", (Group), NoQuery, NoBody, OrganizationAccess);

// Only path is json::Required; the other fields are plain strings. The new group is named in the
// body, because the URL has no group segment yet.
QUARN_RECORD(CreateGroupBody, "CreateGroupBody", (bind_domain, "bind_domain", std::string),
             (description, "description", std::string), (path, "path", json::Required<std::string>),
             (remark, "remark", std::string));
QUARN_OP(create_group, POST, "{}/groups", (), NoQuery, CreateGroupBody, void);

// Has no path field, so this body cannot change the name under which the group is addressed. The
// readme repository can be given by id and by path, in two separate fields.
QUARN_RECORD(UpdateGroupBody, "UpdateGroupBody", (description, "description", std::string),
             (domain, "domain", std::string), (email, "email", std::string),
             (readme_repo_id, "readme_repo_id", std::int64_t), (readme_repo_path, "readme_repo_path", std::string),
             (remark, "remark", std::string), (site, "site", std::string), (social_mp, "social_mp", std::string));
QUARN_OP(update_group, PUT, "{}/{}", (Group), NoQuery, UpdateGroupBody, void);

// Shares the bare group path with get_group and update_group; DELETE alone makes the difference,
// and there is neither a body nor a query to confirm it.
QUARN_OP(delete_group, DELETE, "{}/{}", (Group), NoQuery, NoBody, void);
QUARN_OP(transfer_group, POST, "{}/{}/-/transfer", (Group), NoQuery, TransferBody, void);

QUARN_OP(get_group_settings, GET, "{}/{}/-/settings", (Group), NoQuery, NoBody, OrganizationSettingWithParent);
// The hide and protection switches are integers, not booleans, so callers fill in numbers. values
// is one string, while email_verification is an array of strings.
QUARN_RECORD(GroupSettingsBody, "GroupSettingsBody",
             (email_verification, "email_verification", std::vector<std::string>),
             (group_protection, "group_protection", std::int64_t), (hide_members, "hide_members", std::int64_t),
             (hide_sub_groups, "hide_sub_groups", std::int64_t), (npc_price_limit, "npc_price_limit", std::int64_t),
             (show_private_repo_watermark, "show_private_repo_watermark", std::int64_t),
             (values, "values", std::string));
QUARN_OP(update_group_settings, PUT, "{}/{}/-/settings", (Group), NoQuery, GroupSettingsBody, void);

// `ext` is never set by the client.
QUARN_RECORD(LogoUploadBody, "LogoUploadBody", (ext, "ext", std::map<std::string, std::string>),
             (name, "name", std::string), (size, "size", std::int64_t));
// Sends the name and size of the logo but not its bytes; the reply describes the upload, which is
// a separate step for the caller.
QUARN_OP(request_group_logo_upload, POST, "{}/{}/-/upload/logos", (Group), NoQuery, LogoUploadBody,
         UploadAssetsResponse);

// ---- members -------------------------------------------------------------------

QUARN_RECORD(GroupMembersQuery, "GroupMembersQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (role, "role", std::string), (search, "search", std::string));
QUARN_OP(list_group_members, GET, "{}/{}/-/members", (Group), GroupMembersQuery, NoBody,
         std::vector<UsersWithAccessLevelInSlug>);

QUARN_RECORD(InheritMembersQuery, "InheritMembersQuery", (search, "search", std::string), (role, "role", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));
// Has the same filters as the members listing but yields ListInheritMembers entries, so the two
// results cannot be merged without converting them.
QUARN_OP(list_group_inherit_members, GET, "{}/{}/-/inherit-members", (Group), InheritMembersQuery, NoBody,
         std::vector<ListInheritMembers>);

// Adding and updating take the same path and the same MemberAccessBody. POST adds and PUT updates,
// so the caller has to know whether the user is already a member.
QUARN_OP(add_group_member, POST, "{}/{}/-/members/{}", (Group, UserName), NoQuery, MemberAccessBody, void);
QUARN_OP(update_group_member, PUT, "{}/{}/-/members/{}", (Group, UserName), NoQuery, MemberAccessBody, void);
QUARN_OP(delete_group_member, DELETE, "{}/{}/-/members/{}", (Group, UserName), NoQuery, NoBody, void);

// Yields a vector of levels for one named user, while get_group_my_access yields a single record.
// The paths differ only by the user segment: members/ann/access-level against
// members/access-level.
QUARN_OP(get_group_member_access_levels, GET, "{}/{}/-/members/{}/access-level", (Group, UserName), NoQuery, NoBody,
         std::vector<MemberAccessLevel>);
QUARN_RECORD(MyAccessQuery, "MyAccessQuery", (include_inherit, "include_inherit", bool));
QUARN_OP(get_group_my_access, GET, "{}/{}/-/members/access-level", (Group), MyAccessQuery, NoBody,
         MemberAccessLevelInSlugUnion);

// ---- outside collaborators -----------------------------------------------------

QUARN_RECORD(OutsideCollaboratorsQuery, "OutsideCollaboratorsQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (role, "role", std::string), (search, "search", std::string));
// The entries are OutsideCollaboratorInRepo records, though the listing is asked for by group.
QUARN_OP(list_outside_collaborators, GET, "{}/{}/-/outside-collaborators", (Group), OutsideCollaboratorsQuery, NoBody,
         std::vector<OutsideCollaboratorInRepo>);
QUARN_OP(delete_outside_collaborator, DELETE, "{}/{}/-/outside-collaborators/{}", (Group, UserName), NoQuery, NoBody,
         void);

// Kept as a record of its own so that query_pairs can turn it into query text for the function
// below.
QUARN_RECORD(RoleQuery, "RoleQuery", (role, "role", std::string));
namespace ops {
// The role travels in the query; the body is always the empty object.
QUARN_OP(update_outside_collaborator_row, PUT, "{}/{}/-/outside-collaborators/{}", (Group, UserName), NoQuery,
         json::Value, void);
}  // namespace ops
// Changes the role of an outside collaborator and drops the reply, so a caller learns of the
// outcome only through what put_json does on failure. The method is fixed by the put_json call:
// changing PUT in the row would not change this request.
inline void update_outside_collaborator(const ApiClient& c, std::string_view group, std::string_view user,
                                        const RoleQuery& q) {
  // The row is declared with NoQuery, so its url() gives the path alone and the role has to be
  // joined here. For group acme, user ann and role guest, the URL ends in
  // /acme/-/outside-collaborators/ann?role=guest, and the body is {}.
  const std::string url =
      with_query(ops::update_outside_collaborator_row.url(c, group, user), form_encode(query_pairs(q)));
  (void)put_json<json::Value>(c, url, json::Value(json::Object{}));
}

// ---- charge ----------------------------------------------------------------------

QUARN_OP(get_group_special_amount, GET, "{}/{}/-/charge/special-amount", (Group), NoQuery, NoBody, SpecialAmount);
// Takes no month, unlike get_group_volume, so a caller comparing quota with use picks the period
// only on the volume side.
QUARN_OP(get_group_quota, GET, "{}/{}/-/charge/quota", (Group), NoQuery, NoBody, VolumeQuotaResp);
QUARN_RECORD(VolumeQuery, "VolumeQuery", (month, "month", std::string));
QUARN_OP(get_group_volume, GET, "{}/{}/-/charge/volume", (Group), VolumeQuery, NoBody, VolumeUsedResp);
// Selects by type and page but has no month, so this listing cannot be narrowed to the period
// given in VolumeQuery.
QUARN_RECORD(ReposVolumeQuery, "ReposVolumeQuery", (type, "type", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));
QUARN_OP(list_group_repos_volume, GET, "{}/{}/-/charge/repos-volume", (Group), ReposVolumeQuery, NoBody,
         std::vector<RepoVolume>);

}  // namespace quarn::api
