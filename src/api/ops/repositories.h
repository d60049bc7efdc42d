#pragma once
// Repositories and a user's pinned repositories.
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/repos.h"

namespace quarn::api {

QUARN_OP(list_user_pinned_repos, GET, "{}/users/{}/pinned-repos", (UserName), NoQuery, NoBody, std::vector<Repos4User>);
QUARN_OP(get_repo, GET, "{}/{}", (Repo), NoQuery, NoBody, Repos4User);

}  // namespace quarn::api
