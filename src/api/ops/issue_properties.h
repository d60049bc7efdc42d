/*
 * Reads and changes the property values of one issue, and lists the properties a repository
 * defines. Both issue rows share one path, so the method alone tells a read from a change, and the
 * change returns its own result type, not the list the read gives. Only the invisible listing
 * takes paging and a keyword.
 */
#pragma once
// Custom properties: the values of one issue and a repository's definitions.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/issues.h"
#include "api/records/repo_details.h"

namespace quarn::api {

QUARN_RECORD(PropertyKeyValue, "PropertyKeyValue", (key, "key", std::string), (value, "value", std::string));
// Wraps the pairs in an object instead of sending a bare array: key "size" with value "3" goes out
// as {"properties":[{"key":"size","value":"3"}]}, the number as text.
QUARN_RECORD(IssuePropertiesBody, "IssuePropertiesBody", (properties, "properties", std::vector<PropertyKeyValue>));
QUARN_RECORD(InvisiblePropertiesQuery, "InvisiblePropertiesQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (keyword, "keyword", std::string));

QUARN_OP(get_issue_properties, GET, "{}/{}/-/issues/{}/property", (Repo, IntNumber), NoQuery, NoBody,
         std::vector<IssueProperty>);
QUARN_OP(update_issue_properties, PATCH, "{}/{}/-/issues/{}/property", (Repo, IntNumber), NoQuery, IssuePropertiesBody,
         IssuePropertyUpdateResult);
QUARN_OP(list_repo_properties, GET, "{}/{}/-/property", (Repo), NoQuery, NoBody, std::vector<RepoProperty>);
QUARN_OP(list_invisible_repo_properties, GET, "{}/{}/-/property/invisible", (Repo), InvisiblePropertiesQuery, NoBody,
         std::vector<RepoProperty>);

}  // namespace quarn::api
