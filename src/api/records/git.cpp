// The readers and writers of this area's records, compiled once here.
#include "api/records/git.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Signature, CommitObjectTree, CommitParent, CommitObjectVerification, TagObjectVerification,
                   CommitObject, Commit, ApiTag, Branch, BranchDetail, HeadRef, CommitAsset, CommitAssetUploadURL,
                   TagAnnotation, CommitAnnotation, CommitAnnotationInBatch)

}  // namespace quarn::api
