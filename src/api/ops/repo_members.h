/*
 * Describes the requests that read and change a repository's members and access levels, and those
 * that read its security overview and code-scan findings. Three member listings use separate paths
 * and query records, while adding, updating and removing a member share one address and differ by
 * verb. Records and rows declared here are compiled in repo_members.cpp and must be named there
 * too.
 */
#pragma once
// Members of a repository and access levels, security-scan overview and
// code-scan findings.
#include <cstdint>
#include <string>
#include <vector>

#include "api/client/client.h"
#include "api/ops/endpoint.h"
#include "api/records/code_scan.h"
#include "api/records/members.h"
#include "api/records/security.h"
#include "json/value.h"

namespace quarn::api {

QUARN_RECORD(ListMembersQuery, "ListMembersQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (role, "role", std::string), (search, "search", std::string));
// Holds the same four members as ListMembersQuery in another order, so positional initialisers
// cannot be copied between the two.
QUARN_RECORD(ListInheritMembersQuery, "ListInheritMembersQuery", (search, "search", std::string),
             (role, "role", std::string), (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));
// The names filter is one string, so several names have to be joined by the caller.
QUARN_RECORD(ListAllMembersQuery, "ListAllMembersQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (role, "role", std::string), (search, "search", std::string),
             (names, "names", std::string), (order_by, "order_by", std::string), (desc, "desc", bool));
QUARN_RECORD(MyAccessLevelQuery, "MyAccessLevelQuery", (include_inherit, "include_inherit", bool));

QUARN_OP(list_members, GET, "{}/{}/-/members", (Repo), ListMembersQuery, NoBody,
         std::vector<UsersWithAccessLevelInSlug>);
QUARN_OP(list_inherit_members, GET, "{}/{}/-/inherit-members", (Repo), ListInheritMembersQuery, NoBody,
         std::vector<ListInheritMembers>);
QUARN_OP(list_all_members, GET, "{}/{}/-/list-members", (Repo), ListAllMembersQuery, NoBody,
         std::vector<UsersWithAccessLevelInSlug>);
// The user goes in the path and the access level in MemberAccessBody, which update_member and the
// registry member row also use.
QUARN_OP(add_member, POST, "{}/{}/-/members/{}", (Repo, UserName), NoQuery, MemberAccessBody, json::Value);
QUARN_OP(update_member, PUT, "{}/{}/-/members/{}", (Repo, UserName), NoQuery, MemberAccessBody, json::Value);
QUARN_OP(remove_member, DELETE, "{}/{}/-/members/{}", (Repo, UserName), NoQuery, NoBody, void);
// The answer is a list even though the path names one user, so a caller must be ready for zero or
// several entries.
QUARN_OP(get_member_access_level, GET, "{}/{}/-/members/{}/access-level", (Repo, UserName), NoQuery, NoBody,
         std::vector<MemberAccessLevel>);
// No user appears in the path: "/members/access-level" asks about the sender,
// "/members/ann/access-level" about ann.
QUARN_OP(get_my_access_level, GET, "{}/{}/-/members/access-level", (Repo), MyAccessLevelQuery, NoBody,
         MemberAccessLevelInSlugUnion);

QUARN_RECORD(SecurityOverviewQuery, "SecurityOverviewQuery", (types, "types", std::string), (tab, "tab", std::string));
QUARN_OP(get_repo_security_overview, GET, "{}/{}/-/security/overview", (Repo), SecurityOverviewQuery, NoBody,
         RepoSecurityOverview);

// The filters come before the paging members, the reverse of ListMembersQuery.
QUARN_RECORD(CodeIssuesQuery, "CodeIssuesQuery", (issue_rule, "issue_rule", std::string),
             (risk_level, "risk_level", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));
QUARN_OP(list_code_issues, GET, "{}/{}/-/code/issues", (Repo), CodeIssuesQuery, NoBody, CodeIssueListData);
// The number fills the last segment, so finding 12 is read from "/-/code/issues/12".
QUARN_OP(get_code_issue, GET, "{}/{}/-/code/issues/{}", (Repo, IntNumber), NoQuery, NoBody, CodeIssueDetail);

}  // namespace quarn::api
