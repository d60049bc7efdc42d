// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/git_settings.h"

#include "api/ops/endpoint_impl.h"

namespace quarn::api {

QUARN_OPS_COMPILE(get_pipeline_settings, update_pipeline_settings, get_pull_request_settings,
                  update_pull_request_settings, get_push_limit_settings, update_push_limit_settings,
                  list_branch_protections, get_branch_protection, create_branch_protection, update_branch_protection,
                  delete_branch_protection)

}  // namespace quarn::api
