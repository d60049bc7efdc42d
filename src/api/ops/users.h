/*
 * Declares the request rows and the query and body records of the user endpoints; users.cpp
 * compiles both, so a row or record added here has to join the lists there too. A row gives
 * method, path template, path parameters, query record, body record and result type, in that
 * order. The first `{}` of a template has no entry in the parameter list: in
 * `{}/users/{}/repo-activities/{}`, UserName belongs to the second slot and ActivityKind to the
 * third.
 */
#pragma once
// Users: the signed-in user's profile and e-mails, other users' profiles,
// follow and star lists, and activity.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/activity.h"
#include "api/records/repos.h"
#include "api/records/users.h"
#include "json/value.h"

namespace quarn::api {
namespace ops {
// The kind of activity (commit, pr, issue, review), one path segment.
using ActivityKind = TextParam<SegmentKind::Single, "活动类型">;
}  // namespace ops

// The full profile; get_current_user reads the short identity record from the same path.
QUARN_OP(get_user_info, GET, "{}/user", (), NoQuery, NoBody, UsersResult);
QUARN_OP(get_user, GET, "{}/users/{}", (UserName), NoQuery, NoBody, UsersResult);

// Only the given fields are sent; `readme_repo_id` is never set by the client.
QUARN_RECORD(UpdateUserInfoBody, "UpdateUserInfoBody", (address, "address", std::string), (bio, "bio", std::string),
             (company, "company", std::string), (location, "location", std::string), (name, "name", std::string),
             (nickname, "nickname", std::string), (readme_repo_id, "readme_repo_id", std::int64_t),
             (readme_repo_path, "readme_repo_path", std::string), (site, "site", std::string),
             (social_mp, "social_mp", std::string), (social_mp_qrcode, "social_mp_qrcode", std::string));
// Shares its path with get_user_info and differs by method. The result is void, so a caller that
// needs the stored profile has to read it back.
QUARN_OP(update_user_info, POST, "{}/user", (), NoQuery, UpdateUserInfoBody, void);

QUARN_OP(get_user_emails, GET, "{}/user/emails", (), NoQuery, NoBody, UserEmails);

// The result type is a bare list without a total, so the decoded value alone does not tell how
// many followers lie beyond the requested page.
QUARN_OP(list_user_followers, GET, "{}/users/{}/followers", (UserName), PageQuery, NoBody,
         std::vector<UserFollowResult>);
QUARN_OP(list_user_following, GET, "{}/users/{}/following", (UserName), PageQuery, NoBody,
         std::vector<UserFollowResult>);

QUARN_RECORD(MyStarredReposQuery, "MyStarredReposQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (search, "search", std::string), (flags, "flags", std::string),
             (flags_match, "flags_match", std::string), (status, "status", std::string), (desc, "desc", bool),
             (order_by, "order_by", std::string));
// Same eight members as MyStarredReposQuery in another order: paging follows the filters here and
// precedes them there.
QUARN_RECORD(UserStarredReposQuery, "UserStarredReposQuery", (search, "search", std::string),
             (flags, "flags", std::string), (flags_match, "flags_match", std::string), (status, "status", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t), (desc, "desc", bool),
             (order_by, "order_by", std::string));
// The path text is `stared-repos`, unlike the operation name; both star lists use that spelling.
QUARN_OP(list_my_starred_repos, GET, "{}/user/stared-repos", (), MyStarredReposQuery, NoBody, std::vector<Repos4User>);
QUARN_OP(list_user_starred_repos, GET, "{}/users/{}/stared-repos", (UserName), UserStarredReposQuery, NoBody,
         std::vector<Repos4User>);

QUARN_RECORD(ActivitiesQuery, "ActivitiesQuery", (date, "date", std::string));
QUARN_OP(get_user_activities, GET, "{}/users/{}/activities", (UserName), ActivitiesQuery, NoBody, ActivityDate);

// The year travels as text, so a numeric year must be formatted first.
QUARN_RECORD(CalendarQuery, "CalendarQuery", (year, "year", std::string));
QUARN_OP(get_user_activity_calendar, GET, "{}/users/{}/calendar", (UserName), CalendarQuery, NoBody, ActivityCalendar);

QUARN_RECORD(RepoActivitiesQuery, "RepoActivitiesQuery", (slug, "slug", std::string), (date, "date", std::string));
// Entries stay raw JSON rather than a record, so callers pick out the members themselves for the
// kind they asked for.
QUARN_OP(get_user_repo_activities, GET, "{}/users/{}/repo-activities/{}", (UserName, ActivityKind), RepoActivitiesQuery,
         NoBody, std::vector<json::Value>);

}  // namespace quarn::api
