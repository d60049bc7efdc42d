/*
 * Covers the life of an issue: listing, creating and editing it, then its comments, assignees,
 * labels, uploads and activities. Query and body records come before the rows that name them, as
 * C++ needs the type first. Some body types are shared with pull requests, which is why pulls.h is
 * included. Several rows differ only in their HTTP method, so a wrong method on a shared path
 * still gives a valid request, but one with another effect.
 */
#pragma once
// Issues of a repository and of the signed-in user.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/ops/pulls.h"
#include "api/records/issues.h"

namespace quarn::api {

// Filters that can hold several values, such as labels, authors and assignees, are single strings
// here, so the caller joins the values before filling the record. CreateIssueBody takes labels and
// assignees as real arrays.
QUARN_RECORD(ListIssuesQuery, "ListIssuesQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (state, "state", std::string), (keyword, "keyword", std::string), (priority, "priority", std::string),
             (labels, "labels", std::string), (labels_operator, "labels_operator", std::string),
             (authors, "authors", std::string), (assignees, "assignees", std::string),
             (updated_time_begin, "updated_time_begin", std::string),
             (updated_time_end, "updated_time_end", std::string), (close_time_begin, "close_time_begin", std::string),
             (close_time_end, "close_time_end", std::string), (order_by, "order_by", std::string));

// Not a superset of ListIssuesQuery: it adds filter and a created_time range but has no keyword,
// authors or assignees, so the two records cannot stand in for each other.
QUARN_RECORD(ListUserIssuesQuery, "ListUserIssuesQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (filter, "filter", std::string), (state, "state", std::string),
             (priority, "priority", std::string), (labels, "labels", std::string),
             (labels_operator, "labels_operator", std::string), (updated_time_begin, "updated_time_begin", std::string),
             (updated_time_end, "updated_time_end", std::string), (close_time_begin, "close_time_begin", std::string),
             (close_time_end, "close_time_end", std::string), (created_time_begin, "created_time_begin", std::string),
             (created_time_end, "created_time_end", std::string), (order_by, "order_by", std::string));

QUARN_RECORD(ListIssueCommentsQuery, "ListIssueCommentsQuery", (sort, "sort", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));

// Carries neither labels nor assignees, though CreateIssueBody does. After creation those change
// through their own rows below, so an edit that touches the title and the labels takes two
// requests.
QUARN_RECORD(UpdateIssueBody, "UpdateIssueBody", (body, "body", std::string), (end_date, "end_date", std::string),
             (invisible, "invisible", bool), (priority, "priority", std::string),
             (start_date, "start_date", std::string), (state, "state", std::string),
             (state_reason, "state_reason", std::string), (title, "title", std::string));

QUARN_RECORD(UpdateCommentBody, "UpdateCommentBody", (body, "body", std::string));

QUARN_OP(list_issues, GET, "{}/{}/-/issues", (Repo), ListIssuesQuery, NoBody, std::vector<Issue>);
QUARN_OP(get_issue, GET, "{}/{}/-/issues/{}", (Repo, IntNumber), NoQuery, NoBody, IssueDetail);
QUARN_OP(update_issue, PATCH, "{}/{}/-/issues/{}", (Repo, IntNumber), NoQuery, UpdateIssueBody, IssueDetail);
QUARN_OP(list_issue_comments, GET, "{}/{}/-/issues/{}/comments", (Repo, IntNumber), ListIssueCommentsQuery, NoBody,
         std::vector<IssueComment>);
QUARN_OP(create_issue_comment, POST, "{}/{}/-/issues/{}/comments", (Repo, IntNumber), NoQuery, CreateCommentBody,
         IssueComment);
// The comment is addressed through its issue, so the caller needs both the issue number and the
// comment id, in that order.
QUARN_OP(update_issue_comment, PATCH, "{}/{}/-/issues/{}/comments/{}", (Repo, IntNumber, CommentId), NoQuery,
         UpdateCommentBody, IssueComment);
// Add, set and remove send the same AssigneesBody to the same path; only POST, PATCH or DELETE
// tells them apart. These rows take Number where most issue rows take IntNumber, so the argument
// type may differ between calls about the same issue.
QUARN_OP(add_issue_assignees, POST, "{}/{}/-/issues/{}/assignees", (Repo, Number), NoQuery, AssigneesBody, IssueDetail);
QUARN_OP(set_issue_assignees, PATCH, "{}/{}/-/issues/{}/assignees", (Repo, Number), NoQuery, AssigneesBody,
         IssueDetail);
// A DELETE that carries a body: the users to remove are named there and not in the path.
QUARN_OP(remove_issue_assignees, DELETE, "{}/{}/-/issues/{}/assignees", (Repo, Number), NoQuery, AssigneesBody,
         IssueDetail);
// Labels of one issue (the names travel in LabelNamesBody).
QUARN_OP(add_issue_labels, POST, "{}/{}/-/issues/{}/labels", (Repo, IntNumber), NoQuery, LabelNamesBody,
         std::vector<Label>);
// One path segment separates this row from clear_issue_labels: DELETE on .../issues/7/labels/bug
// names one label, while DELETE on .../issues/7/labels names none and addresses the whole set.
QUARN_OP(remove_issue_label, DELETE, "{}/{}/-/issues/{}/labels/{}", (Repo, IntNumber, LabelName), NoQuery, NoBody,
         std::vector<Label>);
// Yields a single Label, unlike the add and remove rows, which yield a vector, so code that
// handles those results cannot be reused here unchanged.
QUARN_OP(set_issue_labels, PUT, "{}/{}/-/issues/{}/labels", (Repo, IntNumber), NoQuery, LabelNamesBody, Label);
QUARN_OP(clear_issue_labels, DELETE, "{}/{}/-/issues/{}/labels", (Repo, IntNumber), NoQuery, NoBody, void);
// Has no state or state_reason; those exist only in UpdateIssueBody. In turn, work_mode can be
// given only here, at creation.
QUARN_RECORD(CreateIssueBody, "CreateIssueBody", (assignees, "assignees", std::vector<std::string>),
             (body, "body", std::string), (end_date, "end_date", std::string), (invisible, "invisible", bool),
             (labels, "labels", std::vector<std::string>), (priority, "priority", std::string),
             (start_date, "start_date", std::string), (title, "title", std::string), (work_mode, "work_mode", bool));

QUARN_OP(create_issue, POST, "{}/{}/-/issues", (Repo), NoQuery, CreateIssueBody, IssueDetail);
QUARN_OP(create_issue_asset_group, POST, "{}/{}/-/issues/asset-groups", (Repo), NoQuery, AssetGroupBody, AssetGroup);
// Shares its body and result types with the file variant below, so the compiler cannot notice a
// swapped call; only the path tells images from files.
QUARN_OP(request_comment_image_upload_url, POST, "{}/{}/-/issues/{}/comment-image-asset-upload-url", (Repo, IntNumber),
         NoQuery, AssetUploadUrlBody, IssueAssetUploadURL);
QUARN_OP(request_comment_file_upload_url, POST, "{}/{}/-/issues/{}/comment-file-asset-upload-url", (Repo, IntNumber),
         NoQuery, AssetUploadUrlBody, IssueAssetUploadURL);
QUARN_OP(get_issue_comment, GET, "{}/{}/-/issues/{}/comments/{}", (Repo, IntNumber, CommentId), NoQuery, NoBody,
         IssueComment);
QUARN_OP(list_issue_activities, GET, "{}/{}/-/issues/{}/activities", (Repo, IntNumber), PageQuery, NoBody,
         std::vector<IssueActivity>);
QUARN_OP(list_issue_assignees, GET, "{}/{}/-/issues/{}/assignees", (Repo, Number), NoQuery, NoBody,
         std::vector<UserInfo>);
QUARN_OP(check_issue_assignee, GET, "{}/{}/-/issues/{}/assignees/{}", (Repo, Number, UserName), NoQuery, NoBody,
         json::Value);
QUARN_OP(list_user_issues, GET, "{}/user/issues", (), ListUserIssuesQuery, NoBody, std::vector<UserIssue>);

}  // namespace quarn::api
