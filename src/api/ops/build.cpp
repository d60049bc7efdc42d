// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/build.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(StartBuildNpc, StartBuildBody, ListBuildLogsQuery)
QUARN_OPS_COMPILE(start_build, list_build_logs, get_build_status, stop_build, get_build_stage, download_runner_log,
                  delete_build_logs, sync_build_crontab, get_build_ai_audit, list_build_ai_requests,
                  get_build_ai_request_detail)

}  // namespace quarn::api
