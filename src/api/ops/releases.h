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

QUARN_OP(list_releases, GET, "{}/{}/-/releases", (Repo), PageQuery, NoBody, std::vector<Release>);
QUARN_OP(get_latest_release, GET, "{}/{}/-/releases/latest", (Repo), NoQuery, NoBody, Release);
QUARN_OP(get_release_by_tag, GET, "{}/{}/-/releases/tags/{}", (Repo, TagName), NoQuery, NoBody, Release);
// The answer is checked to be JSON and dropped.
QUARN_OP(update_release, PATCH, "{}/{}/-/releases/{}", (Repo, ReleaseId), NoQuery, UpdateReleaseBody, void);
QUARN_OP(delete_release, DELETE, "{}/{}/-/releases/{}", (Repo, ReleaseId), NoQuery, NoBody, void);
QUARN_OP(delete_release_asset, DELETE, "{}/{}/-/releases/{}/assets/{}", (Repo, ReleaseId, AssetId), NoQuery, NoBody,
         void);

}  // namespace quarn::api
