#pragma once
// The signed-in user.
#include "api/ops/endpoint.h"
#include "api/records/users.h"

namespace quarn::api {

// The full profile; get_current_user reads the short identity record from the same path.
QUARN_OP(get_user_info, GET, "{}/user", (), NoQuery, NoBody, UsersResult);

}  // namespace quarn::api
