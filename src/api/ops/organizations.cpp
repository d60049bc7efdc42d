// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/organizations.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

// Names the records declared in organizations.h, including RoleQuery, which no row uses as its
// query type: update_outside_collaborator hands it to query_pairs itself. TransferBody and
// MemberAccessBody are used by rows there but not declared there, so they are absent here.
QUARN_RECORD_CODEC(ListSubGroupsQuery, ListMyGroupsQuery, CreateGroupBody, UpdateGroupBody, GroupSettingsBody,
                   LogoUploadBody, GroupMembersQuery, InheritMembersQuery, MyAccessQuery, OutsideCollaboratorsQuery,
                   RoleQuery, VolumeQuery, ReposVolumeQuery)
QUARN_OPS_COMPILE(list_sub_groups, list_my_groups, get_group, create_group, update_group, delete_group, transfer_group,
                  get_group_settings, update_group_settings, request_group_logo_upload, list_group_members,
                  list_group_inherit_members, add_group_member, update_group_member, delete_group_member,
                  get_group_member_access_levels, get_group_my_access, list_outside_collaborators,
                  delete_outside_collaborator, get_group_special_amount, get_group_quota, get_group_volume,
                  list_group_repos_volume)
namespace ops {
// The header declares this row inside ops, so it is named in that namespace here too, apart from
// the list above.
QUARN_OPS_COMPILE(update_outside_collaborator_row)
}  // namespace ops

}  // namespace quarn::api
