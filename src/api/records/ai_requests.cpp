// The readers and writers of this area's records, compiled once here.
#include "api/records/ai_requests.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(BuildAiUsageMetric, BuildAiUsageSection, BuildAiAuditResult, BuildAiRequestEntry,
                   BuildAiRequestResult, BuildAiRequestDetailEntry, BuildAiRequestDetailResult)

}  // namespace quarn::api
