#pragma once
// Repository settings.
#include "api/ops/endpoint.h"
#include "api/records/settings.h"

namespace quarn::api {

QUARN_OP(get_pipeline_settings, GET, "{}/{}/-/settings/pipeline", (Repo), NoQuery, NoBody, PipelineSettings);

}  // namespace quarn::api
