// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/transfer_downloads.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(CommitAssetUploadUrlBody)
QUARN_OPS_COMPILE(get_archive, get_lfs_link, download_commit_asset, get_comment_file, delete_repo_file,
                  delete_repo_image, commit_asset_upload_url)

}  // namespace quarn::api
