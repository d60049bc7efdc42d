/*
 * Describes the answers of the activity endpoints in users.h. ActivityDate is the root of the
 * summary: it pairs counters with lists whose entries wrap a repository path, a group or a created
 * repository in a `detail` member. The records nest by value, so an inner record has to be
 * declared before the one that holds it. The calendar is separate and carries counters only.
 */
#pragma once
// A user's activity: the month or day summary with its entries, and the
// activity calendar (day text to that day's counters).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "api/records/repos.h"
#include "api/records/users.h"
#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(ActivitySlugDetail, "ActivitySlugDetail", (path, "path", std::string));

// The platform's spelling `repo_unaccessible` is kept.
QUARN_RECORD(ActivityRepoDetail, "ActivityRepoDetail", (detail, "detail", ActivitySlugDetail),
             (exposed_repo_path, "exposed_repo_path", std::string), (freeze, "freeze", bool),
             (repo_unaccessible, "repo_unaccessible", bool), (time, "time", double),
             (visibility_level, "visibility_level", Visibility));

// The time is text under `create_at` here and in ActivityCreateRepoDetail, while
// ActivityRepoDetail has a floating-point `time`; the two forms cannot be compared directly.
QUARN_RECORD(ActivityJoinGroupDetail, "ActivityJoinGroupDetail", (create_at, "create_at", std::string),
             (detail, "detail", OrganizationUnion), (remark, "remark", std::string));

QUARN_RECORD(ActivityCreateRepoDetail, "ActivityCreateRepoDetail", (create_at, "create_at", std::string),
             (detail, "detail", Repos4UserBase), (exposed_repo_path, "exposed_repo_path", std::string),
             (freeze, "freeze", bool), (repo_unaccessible, "repo_unaccessible", bool),
             (visibility_level, "visibility_level", Visibility));

// Commits, code reviews, issues and pull requests share ActivityRepoDetail; groups and repos have
// their own entry types. The counters are read as sent, not derived from list lengths, and
// `private_score` has no list beside it. Note the plural in `issues_count`.
QUARN_RECORD(ActivityDate, "ActivityDate", (code_review_count, "code_review_count", std::int64_t),
             (code_reviews, "code_reviews", std::vector<ActivityRepoDetail>),
             (commit_count, "commit_count", std::int64_t), (commits, "commits", std::vector<ActivityRepoDetail>),
             (group_count, "group_count", std::int64_t), (groups, "groups", std::vector<ActivityJoinGroupDetail>),
             (issues, "issues", std::vector<ActivityRepoDetail>), (issues_count, "issues_count", std::int64_t),
             (private_score, "private_score", std::int64_t), (pull_request_count, "pull_request_count", std::int64_t),
             (pull_requests, "pull_requests", std::vector<ActivityRepoDetail>),
             (repo_count, "repo_count", std::int64_t), (repos, "repos", std::vector<ActivityCreateRepoDetail>));

// Key names differ from the summary: `pr_count` here, `pull_request_count` in ActivityDate.
QUARN_RECORD(ActivityCalendarDate, "ActivityCalendarDate", (commit_count, "commit_count", std::int64_t),
             (issues_count, "issues_count", std::int64_t), (pr_count, "pr_count", std::int64_t),
             (score, "score", double), (valid_cr_count, "valid_cr_count", std::int64_t),
             (valid_pr_count, "valid_pr_count", std::int64_t));

// Day text to counters; a repeated day keeps the later value.
using ActivityCalendar = std::map<std::string, ActivityCalendarDate>;

}  // namespace quarn::api
