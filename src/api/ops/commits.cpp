// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/commits.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(AnnotationKeyValue, CommitAnnotationsBody, CommitAnnotationsInBatchBody)
QUARN_OPS_COMPILE(compare_commits, list_commit_statuses, get_commit_annotations, get_commit_annotations_in_batch,
                  put_commit_annotations, delete_commit_annotation, archive_commit_changed_files,
                  archive_compare_changed_files)

}  // namespace quarn::api
