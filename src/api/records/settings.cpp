// The readers and writers of this area's records, compiled once here.
#include "api/records/settings.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(BranchProtection, PushLimitSettings, PullRequestSettings, PipelineSettings)

}  // namespace quarn::api
