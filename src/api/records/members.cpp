// The readers and writers of this area's records, compiled once here.
#include "api/records/members.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(MemberAccessLevel, MemberAccessLevelInSlugUnion, UsersWithAccessLevelInSlug, InheritMembersUser,
                   ListInheritMembers, OutsideCollaboratorInRepo)

}  // namespace quarn::api
