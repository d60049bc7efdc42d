// The readers and writers of this area's records, compiled once here.
#include "api/records/users.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(User, UserInfo, UserFollowResult, UserEmails, StarUser, UsersResult, OrganizationUnion)

}  // namespace quarn::api
