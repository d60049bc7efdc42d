#pragma once
// Git objects of a repository: commits, contents, commit assets, the head,
// branches and their locks, tags and tag annotations, raw files.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "json/value.h"

namespace quarn::api {

namespace ops {
// A tag annotation key is one segment: a "/" in it must not reach another path.
using AnnotationKey = TextParam<SegmentKind::Single, "annotation key">;
}  // namespace ops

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

// ---- contents of the repository root, raw files ----------------------------

QUARN_OP(get_root_content, GET, "{}/{}/-/git/contents", (Repo), GetContentQuery, NoBody, Content);

QUARN_RECORD(RawFileQuery, "RawFileQuery", (max_in_byte, "max_in_byte", std::int64_t));

// Only the URL of this row is used (get_raw_file_bytes): the answer is the
// file itself, not JSON.
QUARN_OP(raw_file_route, GET, "{}/{}/-/git/raw/{}", (Repo, FilePath), RawFileQuery, NoBody, void);

// The file `ref_and_path` ("{ref}/{path}") exactly as the platform sent it,
// through the GET retry loop; a non-success answer is map_http_error's error.
inline std::string get_raw_file_bytes(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                                      const RawFileQuery& q) {
  Response resp =
      send_with_retry(c, with_query(raw_file_route.url(c, repo, ref_and_path), form_encode(query_pairs(q))));
  if (!resp.is_success()) throw map_http_error(std::move(resp));
  if (resp.body_error) throw ApiError::network(*resp.body_error);
  return std::move(resp.body);
}

// ---- branches ----------------------------------------------------------------

QUARN_RECORD(ListBranchesQuery, "ListBranchesQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (query, "query", std::string));

// Both members are always sent.
QUARN_RECORD(CreateBranchBody, "CreateBranchBody", (name, "name", std::string),
             (start_point, "start_point", std::string));

QUARN_OP(list_branches, GET, "{}/{}/-/git/branches", (Repo), ListBranchesQuery, NoBody, std::vector<Branch>);
QUARN_OP(get_branch, GET, "{}/{}/-/git/branches/{}", (Repo, GitRef), NoQuery, NoBody, BranchDetail);
QUARN_OP(create_branch, POST, "{}/{}/-/git/branches", (Repo), NoQuery, CreateBranchBody, json::Value);
QUARN_OP(delete_branch, DELETE, "{}/{}/-/git/branches/{}", (Repo, GitRef), NoQuery, NoBody, void);
// The lock is posted with an empty JSON object.
QUARN_OP(lock_branch, POST, "{}/{}/-/git/branch-locks/{}", (Repo, GitRef), NoQuery, json::Value, json::Value);
QUARN_OP(unlock_branch, DELETE, "{}/{}/-/git/branch-locks/{}", (Repo, GitRef), NoQuery, NoBody, void);

// ---- tags and their annotations ------------------------------------------------

QUARN_RECORD(ListTagsQuery, "ListTagsQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));

QUARN_RECORD(CreateTagBody, "CreateTagBody", (message, "message", std::string), (name, "name", std::string),
             (target, "target", std::string));

QUARN_RECORD(TagAnnotationPair, "TagAnnotationPair", (key, "key", std::string), (value, "value", std::string));

QUARN_RECORD(TagAnnotationsBody, "TagAnnotationsBody", (annotations, "annotations", std::vector<TagAnnotationPair>));

QUARN_OP(list_tags, GET, "{}/{}/-/git/tags", (Repo), ListTagsQuery, NoBody, std::vector<ApiTag>);
QUARN_OP(get_tag, GET, "{}/{}/-/git/tags/{}", (Repo, TagName), NoQuery, NoBody, ApiTag);
QUARN_OP(create_tag, POST, "{}/{}/-/git/tags", (Repo), NoQuery, CreateTagBody, ApiTag);
QUARN_OP(delete_tag, DELETE, "{}/{}/-/git/tags/{}", (Repo, TagName), NoQuery, NoBody, void);
QUARN_OP(list_tag_annotations, GET, "{}/{}/-/git/tag-annotations/{}", (Repo, TagName), NoQuery, NoBody,
         std::vector<TagAnnotation>);
QUARN_OP(put_tag_annotations, PUT, "{}/{}/-/git/tag-annotations/{}", (Repo, TagName), NoQuery, TagAnnotationsBody,
         json::Value);
QUARN_OP(delete_tag_annotation, DELETE, "{}/{}/-/git/tag-annotations/{}/{}", (Repo, TagName, AnnotationKey), NoQuery,
         NoBody, void);

}  // namespace quarn::api
