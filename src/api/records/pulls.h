#pragma once
// Pull-request records that the endpoint operations return, in the short form
// these operations need; nested records not yet declared are kept as free JSON
// so that nothing is lost when they are written back. The pull-request records
// proper extend or replace these declarations.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/content.h"
#include "api/records/issues.h"
#include "api/records/users.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

QUARN_RECORD(PullRequest, "PullRequest", (base, "base", json::Value), (head, "head", json::Value),
             (is_force_merged, "is_force_merged", bool), (is_merged, "is_merged", bool), (is_wip, "is_wip", bool),
             (labels, "labels", std::vector<Label>), (mergeable_state, "mergeable_state", std::string),
             (number, "number", std::string), (review_count, "review_count", std::int64_t),
             (state, "state", std::string), (title, "title", std::string), (updated_at, "updated_at", std::string));

QUARN_RECORD(PullReviewer, "PullReviewer", (review_state, "review_state", std::string), (user, "user", UserInfo));

QUARN_RECORD(Pull, "Pull", (author, "author", UserInfo), (base, "base", json::Value),
             (blocked_on, "blocked_on", std::string), (body, "body", std::string), (head, "head", json::Value),
             (is_force_merged, "is_force_merged", bool), (is_merged, "is_merged", bool), (is_wip, "is_wip", bool),
             (labels, "labels", std::vector<json::Value>), (mergeable_state, "mergeable_state", std::string),
             (merged_by, "merged_by", UserInfo), (number, "number", std::string),
             (reviewers, "reviewers", std::vector<PullReviewer>), (state, "state", std::string),
             (statuses, "statuses", std::map<std::string, std::vector<StatusGroup>>), (title, "title", std::string));

QUARN_RECORD(PullRequestComment, "PullRequestComment", (author, "author", UserInfo), (body, "body", std::string),
             (created_at, "created_at", std::string), (id, "id", std::string),
             (reactions, "reactions", std::vector<json::Value>),
             (statuses, "statuses", std::map<std::string, std::vector<StatusGroup>>),
             (updated_at, "updated_at", std::string));

QUARN_RECORD(PullReviewComment, "PullReviewComment", (author, "author", UserInfo), (body, "body", std::string),
             (commit_hash, "commit_hash", std::string), (created_at, "created_at", std::string),
             (diff_hunk, "diff_hunk", std::vector<DiffLine>), (end_line, "end_line", std::int64_t),
             (end_side, "end_side", std::string), (id, "id", std::string), (path, "path", std::string),
             (reactions, "reactions", std::vector<json::Value>),
             (reply_to_comment_id, "reply_to_comment_id", std::string), (review_id, "review_id", std::string),
             (review_state, "review_state", std::string), (start_line, "start_line", std::int64_t),
             (start_side, "start_side", std::string),
             (statuses, "statuses", std::map<std::string, std::vector<StatusGroup>>),
             (subject_type, "subject_type", std::string), (updated_at, "updated_at", std::string));

}  // namespace quarn::api
