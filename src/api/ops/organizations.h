#pragma once
// Groups (organisations).
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/users.h"

namespace quarn::api {

QUARN_RECORD(ListSubGroupsQuery, "ListSubGroupsQuery", (search, "search", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));

QUARN_OP(list_sub_groups, GET, "{}/{}/-/sub-groups", (Group), ListSubGroupsQuery, NoBody,
         std::vector<OrganizationUnion>);

}  // namespace quarn::api
