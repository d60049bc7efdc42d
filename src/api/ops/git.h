#pragma once
// Git objects of a repository: commits, contents, commit assets, the head.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/content.h"
#include "api/records/git.h"

namespace quarn::api {

QUARN_RECORD(GetContentQuery, "GetContentQuery", (ref, "ref", std::string));

QUARN_RECORD(ListCommitsQuery, "ListCommitsQuery", (sha, "sha", std::string), (author, "author", std::string),
             (committer, "committer", std::string), (since, "since", std::string), (until, "until", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));

// A ref of get_commit may be a branch with slashes; a file path keeps its slashes.
QUARN_OP(get_commit, GET, "{}/{}/-/git/commits/{}", (Repo, GitRef), NoQuery, NoBody, Commit);
QUARN_OP(get_content, GET, "{}/{}/-/git/contents/{}", (Repo, FilePath), GetContentQuery, NoBody, Content);
QUARN_OP(list_commits, GET, "{}/{}/-/git/commits", (Repo), ListCommitsQuery, NoBody, std::vector<Commit>);
QUARN_OP(delete_commit_asset, DELETE, "{}/{}/-/git/commit-assets/{}/{}", (Repo, Sha, AssetId), NoQuery, NoBody, void);
QUARN_OP(list_commit_assets, GET, "{}/{}/-/git/commit-assets/{}", (Repo, Sha), NoQuery, NoBody,
         std::vector<CommitAsset>);
QUARN_OP(get_head, GET, "{}/{}/-/git/head", (Repo), NoQuery, NoBody, HeadRef);

}  // namespace quarn::api
