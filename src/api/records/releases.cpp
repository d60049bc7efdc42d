// The readers and writers of this area's records, compiled once here.
#include "api/records/releases.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ReleaseAsset, Release, ReleaseAssetUploadURL)

}  // namespace quarn::api
