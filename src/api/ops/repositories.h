/*
 * Describes the requests that list and search repositories, read one repository with its stars,
 * forks and events, and create, change or delete it. Listings fill a query record and are read
 * into typed records, while the changes are declared void and give the caller no record back. A
 * repository is named by its path right after the base URL, a user under "users/", and the current
 * user by no parameter at all. Records and rows declared here are compiled in repositories.cpp and
 * must be named there too.
 */
#pragma once
// Repositories: listings, search, one repository and its changes, stargazers,
// forks, activity and a user's pinned repositories.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/repo_details.h"
#include "api/records/repos.h"
#include "json/value.h"

namespace quarn::api {

namespace ops {
// The day (and hour) of an activity query; one segment.
using EventSlug = TextParam<SegmentKind::Single, "动态日期">;
}  // namespace ops

// The listings share their keys; each operation sends them in its own order.
QUARN_RECORD(ListCurrentUserReposQuery, "ListCurrentUserReposQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (search, "search", std::string),
             (filter_type, "filter_type", std::string), (role, "role", std::string), (flags, "flags", std::string),
             (flags_match, "flags_match", std::string), (status, "status", std::string),
             (order_by, "order_by", std::string), (desc, "desc", bool));

// Here desc stands before order_by, while the other repository listings put order_by first.
QUARN_RECORD(ListUserReposQuery, "ListUserReposQuery", (search, "search", std::string),
             (filter_type, "filter_type", std::string), (flags, "flags", std::string),
             (flags_match, "flags_match", std::string), (status, "status", std::string), (role, "role", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t), (desc, "desc", bool),
             (order_by, "order_by", std::string));

// Unlike the two user listings it has no role filter, and descendant is a string rather than a
// flag.
QUARN_RECORD(ListGroupReposQuery, "ListGroupReposQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (filter_type, "filter_type", std::string),
             (flags, "flags", std::string), (flags_match, "flags_match", std::string), (status, "status", std::string),
             (order_by, "order_by", std::string), (desc, "desc", bool), (descendant, "descendant", std::string),
             (search, "search", std::string));

// There is no paging in this query; topN is the only member that takes a count.
QUARN_RECORD(SearchPublicReposQuery, "SearchPublicReposQuery", (key, "key", std::string), (flags, "flags", std::string),
             (flags_match, "flags_match", std::string), (order_by, "order_by", std::string), (desc, "desc", bool),
             (topN, "topN", std::int64_t));

QUARN_RECORD(ListRepoStarsQuery, "ListRepoStarsQuery", (filter_type, "filter_type", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));

QUARN_RECORD(ListForksQuery, "ListForksQuery", (start_from_root, "start_from_root", bool), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));

// Compact, in this order; absent members are left out.
QUARN_RECORD(UpdateRepoBody, "UpdateRepoBody", (description, "description", std::string),
             (license, "license", std::string), (site, "site", std::string),
             (topics, "topics", std::vector<std::string>));

// The name and visibility are marked Required, unlike description, so a caller must supply both.
// The owning group is not in the body; create_repo takes it from the path.
QUARN_RECORD(CreateRepoBody, "CreateRepoBody", (description, "description", std::string),
             (name, "name", json::Required<std::string>), (visibility, "visibility", json::Required<std::string>));

// Covers a user's pinned repositories only; a group's are read by list_group_pinned_repos, which
// has a path and an answer type of its own.
QUARN_OP(list_user_pinned_repos, GET, "{}/users/{}/pinned-repos", (UserName), NoQuery, NoBody, std::vector<Repos4User>);
// The address is the bare repository path, shared with update_repo and delete_repo, so the verb
// alone decides between reading, changing and deleting.
QUARN_OP(get_repo, GET, "{}/{}", (Repo), NoQuery, NoBody, Repos4User);

// The path names no user, so the answer depends on whose credentials the request carries.
QUARN_OP(list_current_user_repos, GET, "{}/user/repos", (), ListCurrentUserReposQuery, NoBody, std::vector<Repos4User>);
QUARN_OP(list_group_repos, GET, "{}/{}/-/repos", (Group), ListGroupReposQuery, NoBody, std::vector<Repos4User>);
QUARN_OP(list_user_repos, GET, "{}/users/{}/repos", (UserName), ListUserReposQuery, NoBody, std::vector<Repos4User>);
// Yields Repos4UserBase, not the Repos4User of the listings above, so results cannot be handed to
// code that expects the latter.
QUARN_OP(search_public_repos, GET, "{}/search/public-repos", (), SearchPublicReposQuery, NoBody,
         std::vector<Repos4UserBase>);
// The answer is one record rather than a bare list, as it is for list_forks.
QUARN_OP(list_repo_stars, GET, "{}/{}/-/stars", (Repo), ListRepoStarsQuery, NoBody, RepoStarUsers);
QUARN_OP(list_forks, GET, "{}/{}/-/forks", (Repo), ListForksQuery, NoBody, ListForks);
// The repository follows "events/" instead of leading the path, and the slug fills one final
// segment. The answer stays untyped JSON, so the caller has to inspect its shape.
QUARN_OP(get_repo_events, GET, "{}/events/{}/-/{}", (Repo, EventSlug), NoQuery, NoBody, json::Value);

// Changes are sent once; their answers are read as JSON and dropped.
QUARN_OP(update_repo, PATCH, "{}/{}", (Repo), NoQuery, UpdateRepoBody, void);
QUARN_OP(delete_repo, DELETE, "{}/{}", (Repo), NoQuery, NoBody, void);
// The body is a free JSON value with no record behind it, so the caller decides what is sent, here
// and in unarchive_repo.
QUARN_OP(archive_repo, POST, "{}/{}/-/settings/archive", (Repo), NoQuery, json::Value, void);
QUARN_OP(unarchive_repo, POST, "{}/{}/-/settings/unarchive", (Repo), NoQuery, json::Value, void);
QUARN_OP(transfer_repo, POST, "{}/{}/-/transfer", (Repo), NoQuery, TransferBody, void);
// Being void, it does not return the new repository; a caller that needs its details has to follow
// with get_repo.
QUARN_OP(create_repo, POST, "{}/{}/-/repos", (Group), NoQuery, CreateRepoBody, void);

}  // namespace quarn::api
