// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/git.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(GetContentQuery, ListCommitsQuery, RawFileQuery, ListBranchesQuery, CreateBranchBody, ListTagsQuery,
                   CreateTagBody, TagAnnotationPair, TagAnnotationsBody)
QUARN_OPS_COMPILE(get_commit, get_content, list_commits, delete_commit_asset, list_commit_assets, get_head,
                  get_root_content, raw_file_route, list_branches, get_branch, create_branch, delete_branch,
                  lock_branch, unlock_branch, list_tags, get_tag, create_tag, delete_tag, list_tag_annotations,
                  put_tag_annotations, delete_tag_annotation)

}  // namespace quarn::api
