// The readers and writers of this area's records, compiled once here.
#include "api/records/charge.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(QuotaItem, VolumeQuotaResp, VolumeUsedResp, SpecialAmount, RepoVolume)

}  // namespace quarn::api
