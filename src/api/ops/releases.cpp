// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/releases.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(UpdateReleaseBody, ReleaseAssetUploadUrlBody, CreateReleaseBody)
QUARN_OPS_COMPILE(create_release, release_asset_upload_url, release_download, list_releases, get_latest_release,
                  get_release_by_tag, update_release, delete_release, delete_release_asset)

}  // namespace quarn::api
