// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/issue_properties.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(PropertyKeyValue, IssuePropertiesBody, InvisiblePropertiesQuery)
QUARN_OPS_COMPILE(get_issue_properties, update_issue_properties, list_repo_properties, list_invisible_repo_properties)

}  // namespace quarn::api
