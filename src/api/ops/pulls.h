/*
 * Declares the query and body records and the endpoint rows for listing, opening, editing, merging
 * and reviewing pull requests, along with their reviewers, assignees, comments and labels. A
 * caller fills the query or body record that a row names, and the answer is read into the row's
 * last type. Each path template has one placeholder more than the row has path parameters: the
 * leading one takes the base URL and the parameters fill the rest from left to right. Parameters
 * must therefore keep the order of the template, and a record must stand above the rows that use
 * it.
 */
#pragma once
// Pull requests of a repository.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/commit_status.h"
#include "api/records/git.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/users.h"

namespace quarn::api {

// The people and label filters are single strings here, unlike the vectors in the body records
// below, so a caller with several names has to join them before filling the query.
QUARN_RECORD(ListPullsQuery, "ListPullsQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (state, "state", std::string), (authors, "authors", std::string), (reviewers, "reviewers", std::string),
             (reviewers_operator, "reviewers_operator", std::string), (assignees, "assignees", std::string),
             (assignees_operator, "assignees_operator", std::string), (labels, "labels", std::string),
             (labels_operator, "labels_operator", std::string), (base_ref, "base_ref", std::string),
             (updated_time_begin, "updated_time_begin", std::string),
             (updated_time_end, "updated_time_end", std::string), (order_by, "order_by", std::string));

QUARN_RECORD(UpdatePullBody, "UpdatePullBody", (body, "body", std::string), (state, "state", std::string),
             (title, "title", std::string));

// Shared by set_pull_labels and add_pull_labels, so a change to its shape alters both requests.
QUARN_RECORD(LabelNamesBody, "LabelNamesBody", (labels, "labels", std::vector<std::string>));

QUARN_RECORD(CreatePullBody, "CreatePullBody", (base, "base", std::string), (body, "body", std::string),
             (head, "head", std::string), (head_repo, "head_repo", std::string), (title, "title", std::string));

QUARN_RECORD(MergePullBody, "MergePullBody", (commit_message, "commit_message", std::string),
             (commit_title, "commit_title", std::string), (force, "force", bool),
             (merge_style, "merge_style", std::string));

// Has to stay above CreatePullReviewBody, which holds a vector of it. Each end of the line range
// carries its own side, so the two ends may differ in side.
QUARN_RECORD(PullReviewLineComment, "PullReviewLineComment", (body, "body", std::string),
             (end_line, "end_line", std::int64_t), (end_side, "end_side", std::string), (path, "path", std::string),
             (start_line, "start_line", std::int64_t), (start_side, "start_side", std::string),
             (subject_type, "subject_type", std::string));

// The review text and its line comments travel in one request; there is no separate row for adding
// a line comment to an existing review.
QUARN_RECORD(CreatePullReviewBody, "CreatePullReviewBody", (body, "body", std::string),
             (comments, "comments", std::vector<PullReviewLineComment>), (event, "event", std::string),
             (work_mode, "work_mode", bool));

// The comment being answered is named in the body as a string, while the review it belongs to is
// an integer parameter in the path of reply_pull_review.
QUARN_RECORD(ReplyPullReviewBody, "ReplyPullReviewBody", (body, "body", std::string),
             (reply_to_comment_id, "reply_to_comment_id", std::string), (work_mode, "work_mode", bool));

// The body of a comment edit (same shape as the issue comment's).
QUARN_RECORD(UpdatePullCommentBody, "UpdatePullCommentBody", (body, "body", std::string));

// Used for both adding and removing, so one request can name several reviewers either way.
QUARN_RECORD(ReviewersBody, "ReviewersBody", (reviewers, "reviewers", std::vector<std::string>));

// The listing yields PullRequest records, whereas get_pull, create_pull and update_pull yield
// Pull; code that handles both must not treat them as one type.
QUARN_OP(list_pulls, GET, "{}/{}/-/pulls", (Repo), ListPullsQuery, NoBody, std::vector<PullRequest>);
QUARN_OP(create_pull, POST, "{}/{}/-/pulls", (Repo), NoQuery, CreatePullBody, Pull);
QUARN_OP(get_pull, GET, "{}/{}/-/pulls/{}", (Repo, Number), NoQuery, NoBody, Pull);
QUARN_OP(update_pull, PATCH, "{}/{}/-/pulls/{}", (Repo, Number), NoQuery, UpdatePullBody, Pull);
QUARN_OP(merge_pull, PUT, "{}/{}/-/pulls/{}/merge", (Repo, Number), NoQuery, MergePullBody, MergePullResponse);
QUARN_OP(add_pull_reviewers, POST, "{}/{}/-/pulls/{}/reviewers", (Repo, Number), NoQuery, ReviewersBody, json::Value);
// This DELETE carries a body: the path ends at the collection, and the body is what says which
// reviewers go.
QUARN_OP(remove_pull_reviewers, DELETE, "{}/{}/-/pulls/{}/reviewers", (Repo, Number), NoQuery, ReviewersBody,
         json::Value);
QUARN_OP(list_pull_assignees, GET, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, NoBody,
         std::vector<UserInfo>);
QUARN_OP(add_pull_assignees, POST, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, AssigneesBody, Pull);
QUARN_OP(remove_pull_assignees, DELETE, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, AssigneesBody, Pull);
// The user is part of the path here, while the add and remove rows above name assignees in the
// body.
QUARN_OP(check_pull_assignee, GET, "{}/{}/-/pulls/{}/assignees/{}", (Repo, Number, UserName), NoQuery, NoBody,
         json::Value);
QUARN_OP(list_pull_comments, GET, "{}/{}/-/pulls/{}/comments", (Repo, Number), PageQuery, NoBody,
         std::vector<PullRequestComment>);
QUARN_OP(create_pull_comment, POST, "{}/{}/-/pulls/{}/comments", (Repo, Number), NoQuery, CreateCommentBody,
         PullRequestComment);
QUARN_OP(get_pull_comment, GET, "{}/{}/-/pulls/{}/comments/{}", (Repo, Number, CommentId), NoQuery, NoBody,
         PullRequestComment);
QUARN_OP(update_pull_comment, PATCH, "{}/{}/-/pulls/{}/comments/{}", (Repo, Number, CommentId), NoQuery,
         UpdatePullCommentBody, PullRequestComment);
QUARN_OP(list_pull_reviews, GET, "{}/{}/-/pulls/{}/reviews", (Repo, Number), PageQuery, NoBody,
         std::vector<PullReview>);
QUARN_OP(create_pull_review, POST, "{}/{}/-/pulls/{}/reviews", (Repo, Number), NoQuery, CreatePullReviewBody,
         json::Value);
// The parameters fill the path in order: pull request 7 and review 42 give
// "/-/pulls/7/reviews/42/replies". Swapping the two integers would still form a valid address, but
// for another review.
QUARN_OP(reply_pull_review, POST, "{}/{}/-/pulls/{}/reviews/{}/replies", (Repo, IntNumber, IntParam), NoQuery,
         ReplyPullReviewBody, PullReviewComment);
QUARN_OP(list_pull_review_comments, GET, "{}/{}/-/pulls/{}/reviews/{}/comments", (Repo, IntNumber, IntParam), PageQuery,
         NoBody, std::vector<PullReviewComment>);
QUARN_OP(list_pull_commits, GET, "{}/{}/-/pulls/{}/commits", (Repo, Number), PageQuery, NoBody, std::vector<Commit>);
// Takes no page query, unlike list_pull_commits, so a caller cannot ask for a further page through
// this row.
QUARN_OP(list_pull_files, GET, "{}/{}/-/pulls/{}/files", (Repo, Number), NoQuery, NoBody, std::vector<PullFile>);
QUARN_OP(get_pull_commit_statuses, GET, "{}/{}/-/pulls/{}/commit-statuses", (Repo, IntNumber), NoQuery, NoBody,
         CommitStatuses);
// Takes IntNumber for the pull request, while the label changes below take Number, so the rows
// differ in parameter kind although they share an address.
QUARN_OP(list_pull_labels, GET, "{}/{}/-/pulls/{}/labels", (Repo, IntNumber), PageQuery, NoBody, std::vector<Label>);
// Same address and body as add_pull_labels; the verb alone separates setting the labels from
// adding to them.
QUARN_OP(set_pull_labels, PUT, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, LabelNamesBody, Label);
QUARN_OP(add_pull_labels, POST, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, LabelNamesBody, Label);
// Differs from remove_pull_label by the missing last segment only: "/labels" addresses the whole
// collection, "/labels/bug" a single label.
QUARN_OP(clear_pull_labels, DELETE, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, NoBody, void);
QUARN_OP(remove_pull_label, DELETE, "{}/{}/-/pulls/{}/labels/{}", (Repo, Number, LabelName), NoQuery, NoBody, Label);

}  // namespace quarn::api
