#pragma once
// A repository's releases and the files attached to them.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/users.h"
#include "json/record.h"

namespace quarn::api {

// One file attached to a release. The platform sends the download address under
// a misspelt key, a correctly spelt one, or both: they are two members.
QUARN_RECORD(ReleaseAsset, "ReleaseAsset", (brower_download_url, "brower_download_url", std::string),
             (browser_download_url, "browser_download_url", std::string), (content_type, "content_type", std::string),
             (created_at, "created_at", std::string), (download_count, "download_count", std::int64_t),
             (hash_algo, "hash_algo", std::string), (hash_value, "hash_value", std::string), (id, "id", std::string),
             (name, "name", std::string), (path, "path", std::string), (size, "size", std::int64_t),
             (updated_at, "updated_at", std::string), (uploader, "uploader", UserInfo), (url, "url", std::string));

QUARN_RECORD(Release, "Release", (assets, "assets", std::vector<ReleaseAsset>), (author, "author", UserInfo),
             (body, "body", std::string), (created_at, "created_at", std::string), (draft, "draft", bool),
             (id, "id", std::string), (is_latest, "is_latest", bool), (name, "name", std::string),
             (prerelease, "prerelease", bool), (published_at, "published_at", std::string),
             (tag_commitish, "tag_commitish", std::string), (tag_name, "tag_name", std::string),
             (updated_at, "updated_at", std::string));

// The grant of a release-asset upload: a signed address for the bytes and one
// that confirms them (also read in array form, three elements in this order).
QUARN_RECORD(ReleaseAssetUploadURL, "ReleaseAssetUploadURL", (expires_in_sec, "expires_in_sec", std::int64_t),
             (upload_url, "upload_url", std::string), (verify_url, "verify_url", std::string));

}  // namespace quarn::api
