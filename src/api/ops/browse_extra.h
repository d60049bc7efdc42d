#pragma once
// Existence probes of `browse`: whether a number names an issue or a pull
// request. Any JSON answer counts, so the body is not read as a record.
#include "api/ops/endpoint.h"
#include "json/value.h"

namespace quarn::api {

QUARN_OP(probe_issue, GET, "{}/{}/-/issues/{}", (Repo, IntNumber), NoQuery, NoBody, json::Value);
QUARN_OP(probe_pull, GET, "{}/{}/-/pulls/{}", (Repo, IntNumber), NoQuery, NoBody, json::Value);

}  // namespace quarn::api
