// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/users.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(UpdateUserInfoBody, MyStarredReposQuery, UserStarredReposQuery, ActivitiesQuery, CalendarQuery,
                   RepoActivitiesQuery)
QUARN_OPS_COMPILE(get_user_info, get_user, update_user_info, get_user_emails, list_user_followers, list_user_following,
                  list_my_starred_repos, list_user_starred_repos, get_user_activities, get_user_activity_calendar,
                  get_user_repo_activities)

}  // namespace quarn::api
