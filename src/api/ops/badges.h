#pragma once
// Storing a custom badge of a commit (reading badges: api/client/special.h).
#include <cstdint>
#include <string>

#include "api/ops/endpoint.h"
#include "api/records/badges.h"

namespace quarn::api {

QUARN_RECORD(UploadBadgeBody, "UploadBadgeBody", (key, "key", std::string), (latest, "latest", bool),
             (link, "link", std::string), (message, "message", std::string), (sha, "sha", std::string),
             (value, "value", std::int64_t));

QUARN_OP(upload_badge, POST, "{}/{}/-/badge/upload", (Repo), NoQuery, UploadBadgeBody, UploadBadgeResult);

}  // namespace quarn::api
