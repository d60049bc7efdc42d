// The readers and writers of this area's records, compiled once here.
#include "api/records/badges.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(BadgeGroup, Badge, GetBadgeResult, UploadBadgeResult)

}  // namespace quarn::api
