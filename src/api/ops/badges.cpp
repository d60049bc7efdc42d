// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/badges.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(UploadBadgeBody)
QUARN_OPS_COMPILE(upload_badge)

}  // namespace quarn::api
