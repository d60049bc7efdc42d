#pragma once
// Releases of a repository.
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/releases.h"

namespace quarn::api {

QUARN_RECORD(UpdateReleaseBody, "UpdateReleaseBody", (body, "body", std::string), (draft, "draft", bool),
             (make_latest, "make_latest", std::string), (name, "name", std::string), (prerelease, "prerelease", bool));

// Asks for an upload grant. `overwrite` and `ttl` are never sent.
QUARN_RECORD(ReleaseAssetUploadUrlBody, "ReleaseAssetUploadUrlBody", (asset_name, "asset_name", std::string),
             (overwrite, "overwrite", bool), (size, "size", std::int64_t), (ttl, "ttl", std::int64_t));

QUARN_RECORD(CreateReleaseBody, "CreateReleaseBody", (body, "body", std::string), (draft, "draft", bool),
             (make_latest, "make_latest", std::string), (name, "name", std::string), (prerelease, "prerelease", bool),
             (tag_name, "tag_name", std::string), (target_commitish, "target_commitish", std::string));

namespace ops {
// An asset name is one segment: a "/" in it is escaped.
using AssetName = TextParam<SegmentKind::Single, "附件名称">;
}  // namespace ops

QUARN_OP(create_release, POST, "{}/{}/-/releases", (Repo), NoQuery, CreateReleaseBody, Release);
// Sent on the plain client with headers of its own (transfer module).
QUARN_OP(release_asset_upload_url, POST, "{}/{}/-/releases/{}/asset-upload-url", (Repo, ReleaseId), NoQuery,
         ReleaseAssetUploadUrlBody, ReleaseAssetUploadURL);
// The asset's bytes on the API host, streamed to disk by the download command.
QUARN_OP(release_download, GET, "{}/{}/-/releases/download/{}/{}", (Repo, TagName, AssetName), NoQuery, NoBody, void);
QUARN_OP(list_releases, GET, "{}/{}/-/releases", (Repo), PageQuery, NoBody, std::vector<Release>);
QUARN_OP(get_latest_release, GET, "{}/{}/-/releases/latest", (Repo), NoQuery, NoBody, Release);
QUARN_OP(get_release_by_tag, GET, "{}/{}/-/releases/tags/{}", (Repo, TagName), NoQuery, NoBody, Release);
// The answer is checked to be JSON and dropped.
QUARN_OP(update_release, PATCH, "{}/{}/-/releases/{}", (Repo, ReleaseId), NoQuery, UpdateReleaseBody, void);
QUARN_OP(delete_release, DELETE, "{}/{}/-/releases/{}", (Repo, ReleaseId), NoQuery, NoBody, void);
QUARN_OP(delete_release_asset, DELETE, "{}/{}/-/releases/{}/assets/{}", (Repo, ReleaseId, AssetId), NoQuery, NoBody,
         void);

}  // namespace quarn::api
