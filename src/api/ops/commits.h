#pragma once
// Commits of a repository beyond the plain lookups: comparisons, check
// statuses, annotations and changed-files archives.
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/commit_status.h"
#include "api/records/content.h"
#include "api/records/git.h"

namespace quarn::api {
namespace ops {
// "BASE...HEAD" of a comparison; the refs may hold slashes.
using CompareSpec = TextParam<SegmentKind::Multi, "比较范围">;
// A resolved SHA, or "SHA..SHA" for a range.
using ArchiveSpec = TextParam<SegmentKind::Single, "提交范围">;
using AnnotationKey = TextParam<SegmentKind::Single, "annotation key">;
}  // namespace ops

QUARN_RECORD(AnnotationKeyValue, "AnnotationKeyValue", (key, "key", std::string), (value, "value", std::string));

QUARN_RECORD(CommitAnnotationsBody, "CommitAnnotationsBody",
             (annotations, "annotations", std::vector<AnnotationKeyValue>));

QUARN_RECORD(CommitAnnotationsInBatchBody, "CommitAnnotationsInBatchBody",
             (commit_hashes, "commit_hashes", std::vector<std::string>), (keys, "keys", std::vector<std::string>));

QUARN_OP(compare_commits, GET, "{}/{}/-/git/compare/{}", (Repo, CompareSpec), NoQuery, NoBody, CompareResponse);
QUARN_OP(list_commit_statuses, GET, "{}/{}/-/git/commit-statuses/{}", (Repo, GitRef), NoQuery, NoBody,
         std::vector<BffApiCommitStatus>);
QUARN_OP(get_commit_annotations, GET, "{}/{}/-/git/commit-annotations/{}", (Repo, Sha), NoQuery, NoBody,
         std::vector<CommitAnnotation>);
QUARN_OP(get_commit_annotations_in_batch, POST, "{}/{}/-/git/commit-annotations-in-batch", (Repo), NoQuery,
         CommitAnnotationsInBatchBody, std::vector<CommitAnnotationInBatch>);
QUARN_OP(put_commit_annotations, PUT, "{}/{}/-/git/commit-annotations/{}", (Repo, Sha), NoQuery, CommitAnnotationsBody,
         json::Value);
QUARN_OP(delete_commit_annotation, DELETE, "{}/{}/-/git/commit-annotations/{}/{}", (Repo, Sha, AnnotationKey), NoQuery,
         NoBody, void);
// Addresses only: the archive is fetched once, unretried, with its status read by the caller.
QUARN_OP(archive_commit_changed_files, GET, "{}/{}/-/git/archive-commit-changed-files/{}", (Repo, ArchiveSpec), NoQuery,
         NoBody, void);
QUARN_OP(archive_compare_changed_files, GET, "{}/{}/-/git/archive-compare-changed-files/{}", (Repo, ArchiveSpec),
         NoQuery, NoBody, void);

}  // namespace quarn::api
