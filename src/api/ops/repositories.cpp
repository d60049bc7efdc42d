// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/repositories.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListCurrentUserReposQuery, ListUserReposQuery, ListGroupReposQuery, SearchPublicReposQuery,
                   ListRepoStarsQuery, ListForksQuery, UpdateRepoBody, CreateRepoBody)
QUARN_OPS_COMPILE(list_user_pinned_repos, get_repo, list_current_user_repos, list_group_repos, list_user_repos,
                  search_public_repos, list_repo_stars, list_forks, get_repo_events, update_repo, delete_repo,
                  archive_repo, unarchive_repo, transfer_repo, create_repo)

}  // namespace quarn::api
