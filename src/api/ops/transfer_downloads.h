#pragma once
// Addresses of repository archives, LFS links and commit attachments. The
// archive and attachment bodies are streamed to disk by the transfer module,
// so these rows serve for their URLs.
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/git.h"

namespace quarn::api {

namespace ops {
using LfsOid = TextParam<SegmentKind::Single, "LFS OID">;
// A name or a relative path given on the command line; its slashes stay.
using StoredPath = TextParam<SegmentKind::Multi, "资源路径">;
}  // namespace ops

QUARN_OP(get_archive, GET, "{}/{}/-/git/archive/{}", (Repo, StoredPath), NoQuery, NoBody, void);
QUARN_OP(get_lfs_link, GET, "{}/{}/-/lfs/{}", (Repo, LfsOid), NoQuery, NoBody, void);
QUARN_OP(download_commit_asset, GET, "{}/{}/-/commit-assets/download/{}/{}", (Repo, Sha, StoredPath), NoQuery, NoBody,
         void);
// {store}/{area}/{path}: files or imgs, issues or pulls.
QUARN_OP(get_comment_file, GET, "{}/{}/-/{}/{}/{}", (Repo, StoredPath, StoredPath, StoredPath), NoQuery, NoBody, void);
QUARN_OP(delete_repo_file, DELETE, "{}/{}/-/files/{}", (Repo, StoredPath), NoQuery, NoBody, void);
QUARN_OP(delete_repo_image, DELETE, "{}/{}/-/imgs/{}", (Repo, StoredPath), NoQuery, NoBody, void);

// The upload grant of a commit attachment.
QUARN_RECORD(CommitAssetUploadUrlBody, "CommitAssetUploadUrlBody", (asset_name, "asset_name", std::string),
             (size, "size", std::int64_t), (ttl, "ttl", std::int64_t));
QUARN_OP(commit_asset_upload_url, POST, "{}/{}/-/git/commit-assets/{}/asset-upload-url", (Repo, Sha), NoQuery,
         CommitAssetUploadUrlBody, CommitAssetUploadURL);

}  // namespace quarn::api
