// The readers and writers of this area's records, compiled once here.
#include "api/records/mission_resources.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(MissionUserInfo, LabelOptionLite, Property, IssueResource, PullRequestResourceReviewer,
                   PullRequestResource)

}  // namespace quarn::api
