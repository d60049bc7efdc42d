// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/repo_members.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListMembersQuery, ListInheritMembersQuery, ListAllMembersQuery, MyAccessLevelQuery,
                   SecurityOverviewQuery, CodeIssuesQuery)
QUARN_OPS_COMPILE(list_members, list_inherit_members, list_all_members, add_member, update_member, remove_member,
                  get_member_access_level, get_my_access_level, get_repo_security_overview, list_code_issues,
                  get_code_issue)

}  // namespace quarn::api
