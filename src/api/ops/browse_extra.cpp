// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/browse_extra.h"

#include "api/ops/endpoint_impl.h"

namespace quarn::api {

QUARN_OPS_COMPILE(probe_issue, probe_pull)

}  // namespace quarn::api
