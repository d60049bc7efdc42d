// The readers and writers of this area's records, compiled once here.
#include "api/records/pulls.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ApiRepo, PullRef, PullRequest, PullReviewer, Pull, BffApiSceneReaction, PullReview,
                   PullRequestComment, PullReviewComment, PullFile, MergePullResponse)

}  // namespace quarn::api
