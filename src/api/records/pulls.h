/*
 * Builds the pull-request records from small shared pieces: ApiRepo sits inside PullRef, and
 * PullRef gives both PullRequest and Pull their `base` and `head`. Reviews, discussion comments
 * and review comments are separate records, not nested in the pull request, and both comment types
 * share one reaction record. UserInfo, Label, LabelInfo, DiffLine and StatusMap come from the
 * included headers. Since records hold each other by value, a piece must be declared above the
 * record that uses it.
 */
#pragma once
// Pull-request records: the list entry and the single pull request with their
// base and head sides, reviewers, reviews, review comments, discussion
// comments with their reactions, changed files and the merge answer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/records/content.h"
#include "api/records/issues.h"
#include "api/records/users.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

// A repository as pull requests name it (same members as RepoInfo).
QUARN_RECORD(ApiRepo, "ApiRepo", (id, "id", std::string), (name, "name", std::string), (path, "path", std::string),
             (web_url, "web_url", std::string));

// One side of a pull request: its branch, the repository holding it and its commit.
QUARN_RECORD(PullRef, "PullRef", (ref, "ref", std::string), (repo, "repo", ApiRepo), (sha, "sha", std::string));

// `number` is text here, as in Pull, so it needs converting before any numeric use or comparison.
// Compared with Pull, this record adds assignees, counts, timestamps and its own `repo`, but has
// no `reviewers` or `statuses`.
QUARN_RECORD(PullRequest, "PullRequest", (assignees, "assignees", std::vector<UserInfo>), (author, "author", UserInfo),
             (base, "base", PullRef), (blocked_on, "blocked_on", std::string), (body, "body", std::string),
             (comment_count, "comment_count", std::int64_t), (created_at, "created_at", std::string),
             (head, "head", PullRef), (is_force_merged, "is_force_merged", bool), (is_merged, "is_merged", bool),
             (is_wip, "is_wip", bool), (labels, "labels", std::vector<Label>),
             (last_acted_at, "last_acted_at", std::string), (mergeable_state, "mergeable_state", std::string),
             (merged_by, "merged_by", UserInfo), (number, "number", std::string), (repo, "repo", ApiRepo),
             (review_count, "review_count", std::int64_t), (state, "state", std::string), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

// Pairs one user with that user's review state; Pull holds a list of these.
QUARN_RECORD(PullReviewer, "PullReviewer", (review_state, "review_state", std::string), (user, "user", UserInfo));

// Neither a subset nor a superset of PullRequest, so the two can't stand in for each other. Its
// `labels` are LabelInfo, where PullRequest uses Label.
QUARN_RECORD(Pull, "Pull", (author, "author", UserInfo), (base, "base", PullRef),
             (blocked_on, "blocked_on", std::string), (body, "body", std::string), (head, "head", PullRef),
             (is_force_merged, "is_force_merged", bool), (is_merged, "is_merged", bool), (is_wip, "is_wip", bool),
             (labels, "labels", std::vector<LabelInfo>), (mergeable_state, "mergeable_state", std::string),
             (merged_by, "merged_by", UserInfo), (number, "number", std::string),
             (reviewers, "reviewers", std::vector<PullReviewer>), (state, "state", std::string),
             (statuses, "statuses", StatusMap), (title, "title", std::string));

// `count` is a member of its own, so take the total from it and not from the length of
// `top_users`.
QUARN_RECORD(BffApiSceneReaction, "BffApiSceneReaction", (count, "count", std::int64_t),
             (has_reacted, "has_reacted", bool), (reaction, "reaction", std::string),
             (top_users, "top_users", std::vector<UserInfo>));

// Carries a `state` but no reactions, while PullRequestComment is the other way round; the
// remaining members are the same.
QUARN_RECORD(PullReview, "PullReview", (author, "author", UserInfo), (body, "body", std::string),
             (created_at, "created_at", std::string), (id, "id", std::string), (state, "state", std::string),
             (statuses, "statuses", StatusMap), (updated_at, "updated_at", std::string));

QUARN_RECORD(PullRequestComment, "PullRequestComment", (author, "author", UserInfo), (body, "body", std::string),
             (created_at, "created_at", std::string), (id, "id", std::string),
             (reactions, "reactions", std::vector<BffApiSceneReaction>), (statuses, "statuses", StatusMap),
             (updated_at, "updated_at", std::string));

// `review_id` and `reply_to_comment_id` are text, the same type as the `id` of PullReview and of
// this record. The start and the end of the commented range each have their own side. `diff_hunk`
// is a list of DiffLine, not raw patch text.
QUARN_RECORD(PullReviewComment, "PullReviewComment", (author, "author", UserInfo), (body, "body", std::string),
             (commit_hash, "commit_hash", std::string), (created_at, "created_at", std::string),
             (diff_hunk, "diff_hunk", std::vector<DiffLine>), (end_line, "end_line", std::int64_t),
             (end_side, "end_side", std::string), (id, "id", std::string), (path, "path", std::string),
             (reactions, "reactions", std::vector<BffApiSceneReaction>),
             (reply_to_comment_id, "reply_to_comment_id", std::string), (review_id, "review_id", std::string),
             (review_state, "review_state", std::string), (start_line, "start_line", std::int64_t),
             (start_side, "start_side", std::string), (statuses, "statuses", StatusMap),
             (subject_type, "subject_type", std::string), (updated_at, "updated_at", std::string));

// `patch` is one string, unlike the line-by-line `diff_hunk` of PullReviewComment.
QUARN_RECORD(PullFile, "PullFile", (additions, "additions", std::int64_t), (blob_url, "blob_url", std::string),
             (contents_url, "contents_url", std::string), (deletions, "deletions", std::int64_t),
             (filename, "filename", std::string), (patch, "patch", std::string), (raw_url, "raw_url", std::string),
             (sha, "sha", std::string), (status, "status", std::string));

// The outcome is the boolean `merged`; `message` is only text beside it.
QUARN_RECORD(MergePullResponse, "MergePullResponse", (merged, "merged", bool), (message, "message", std::string),
             (sha, "sha", std::string));

}  // namespace quarn::api
