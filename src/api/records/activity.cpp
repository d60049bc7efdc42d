// The readers and writers of this area's records, compiled once here.
#include "api/records/activity.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ActivitySlugDetail, ActivityRepoDetail, ActivityJoinGroupDetail, ActivityCreateRepoDetail,
                   ActivityDate, ActivityCalendarDate)

}  // namespace quarn::api
